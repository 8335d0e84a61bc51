#ifndef SIDEWINDOWFIXTURE_H
#define SIDEWINDOWFIXTURE_H

#include "formfixture.h"
#include "support/popups.h"
#include "support/waits.h"
#include "app/settingskeys.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// What the tests of the windows beside the main one (the spectrum, the
// overview, the measurement panel) share.

// The windows of type W that are up.
template <typename W>
QList<W *> shownWindows()
{
    QList<W *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<W *>(w); s && s->isVisible())
            shown << s;
    return shown;
}

// The one window of type W up; null unless exactly one comes up.
template <typename W>
W *oneShown()
{
    if (!QTest::qWaitFor([] { return shownWindows<W>().size() == 1; }, ConditionDeadlineMs))
        return nullptr;
    return shownWindows<W>().first();
}

// The side window W opened by Ctrl+key from a line edit of the main window.
template <typename W>
W *openByKey(ShownForm &f, Qt::Key key)
{
    f.text2->setFocus();
    QTest::keyClick(f.text2, key, Qt::ControlModifier);
    return oneShown<W>();
}

// The side window W opened by its entry in Picture1's menu.
template <typename W>
W *openFromMenu(ShownForm &f, const char *entry)
{
    return chooseFromContextMenu(f.picture1, utf8Text(entry)) ? oneShown<W>() : nullptr;
}

// Answers the next save dialog with path.
inline void chooseInSaveDialog(const QString &path)
{
    whenShown([path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return false;
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        auto *nameField = qobject_cast<QLineEdit *>(dialog->focusWidget());
        if (!buttons || !nameField)
            return false;
        nameField->setText(path);
        buttons->button(QDialogButtonBox::Save)->click();
        return true;
    });
}

// The entry of the window's own menu chosen and its save dialog answered
// with path: true once the file is there.
inline bool saveFromMenu(QWidget *window, const char *entry, const QString &path)
{
    chooseInSaveDialog(path);
    return chooseFromContextMenu(window, utf8Text(entry))
            && QTest::qWaitFor([&path] { return QFile::exists(path); }, ConditionDeadlineMs);
}

// A test of a side window: the program's settings kept in a folder of the
// test's own and emptied after each test function, and no device named in
// the environment.
class SideWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
        QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.filePath(QStringLiteral("settings")));
        qunsetenv("QUORVEL_PORT");
    }
    void cleanup() { QSettings().clear(); }

private:
    QTemporaryDir m_config;
};

#endif // SIDEWINDOWFIXTURE_H

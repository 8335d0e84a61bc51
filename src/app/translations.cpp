/*
 * Language choice and the translators that go with it. languageOf() maps the desktop's list to a
 * Language, and languageNamed() does so for a name given outright. A WindowLanguage holds the
 * translators for as long as it lives and records its language in installed, which
 * windowLanguage() reads.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

// Where the build puts the compiled English translation.
const QString EnglishTexts = QStringLiteral(":/i18n/quorvel_en.qm");

Language installed = Language::Unnamed;

} // namespace

Language languageOf(const QStringList &uiLanguages)
{
    if (uiLanguages.isEmpty())
        return Language::Unnamed;
    // Only the first entry counts: "zh-CN" before "en" gives Chinese, and "fr" before "zh-CN"
    // gives English.
    const QString first = uiLanguages.first();
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return Language::Unnamed;
    const QLocale locale(first);
    if (locale.language() == QLocale::Chinese)
        return Language::Chinese;
    // A name Qt does not know is still a language the user asked for.
    return Language::English;
}

Language desktopLanguage()
{
    return languageOf(QLocale::system().uiLanguages());
}

std::optional<Language> languageNamed(const QString &name)
{
    if (name == QLatin1String("zh"))
        return Language::Chinese;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

bool installQtTranslations(QTranslator &translator)
{
    if (!translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

WindowLanguage::WindowLanguage(Language language)
{
    // English needs the program's own texts: if they do not load, the constructor leaves before
    // recording the language.
    if (language == Language::English) {
        // Qt's own texts are English already.
        if (!m_texts.load(EnglishTexts) || !QCoreApplication::installTranslator(&m_texts))
            return;
    } else {
        // The result is not looked at, so the language is recorded even when Qt's translation is
        // not found.
        installQtTranslations(m_qtTexts);
    }
    m_language = language;
    installed = language;
}

WindowLanguage::~WindowLanguage()
{
    // Only one of the two may have been installed; removing the other does nothing.
    QCoreApplication::removeTranslator(&m_texts);
    QCoreApplication::removeTranslator(&m_qtTexts);
    installed = Language::Unnamed;
}

Language windowLanguage()
{
    return installed;
}

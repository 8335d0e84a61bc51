#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <optional>

// The window's language. Its texts are written in Chinese; English comes
// from the translation built into the program. Unnamed is a locale that
// names no language (C, POSIX): the Chinese texts, with the reasons the
// system gives worded as the system words them.
enum class Language { Unnamed, Chinese, English };

// From Qt's UI languages, the first one deciding (QLocale::uiLanguages():
// LANGUAGE, else LC_ALL, LC_MESSAGES, LANG): Chinese for Chinese, Unnamed
// for C and POSIX or none at all, English for every other language.
Language languageOf(const QStringList &uiLanguages);

// The desktop's: languageOf(QLocale::uiLanguages()) of the system locale.
Language desktopLanguage();

// --language's values, "zh" and "en"; nothing for another.
std::optional<Language> languageNamed(const QString &name);

// Loads Qt's own texts (dialog buttons, edit menus) in Chinese, whatever the
// system's, and installs them; the translator must outlive the application's
// windows. False when they are not installed.
bool installQtTranslations(QTranslator &translator);

// The window's texts and Qt's own in one language, installed while this
// lives; one at a time. The language stays Unnamed when the window's
// English translation cannot be loaded.
class WindowLanguage
{
public:
    explicit WindowLanguage(Language language);
    ~WindowLanguage();
    WindowLanguage(const WindowLanguage &) = delete;
    WindowLanguage &operator=(const WindowLanguage &) = delete;

    Language language() const { return m_language; }

private:
    Language m_language = Language::Unnamed;
    QTranslator m_texts;
    QTranslator m_qtTexts;
};

// The language of the WindowLanguage installed; Unnamed when none is.
Language windowLanguage();

#endif // TRANSLATIONS_H

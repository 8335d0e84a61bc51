#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

class QTranslator;

// Loads Qt's own texts (dialog buttons, edit menus) in the window's
// language, whatever the system's, and installs them; the translator must
// outlive the application's windows. False when they are not installed.
bool installQtTranslations(QTranslator &translator);

#endif // TRANSLATIONS_H

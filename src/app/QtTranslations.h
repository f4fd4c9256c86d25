#pragma once

class QCoreApplication;

namespace velmora::QtTranslations {

// Qt's own texts - the buttons and captions of the standard dialogs (print, preview, files, colours) -
// in Czech, from the translations installed with Qt. False when they are not installed: those dialogs
// then speak English.
bool installCzech(QCoreApplication& application);

} // namespace velmora::QtTranslations

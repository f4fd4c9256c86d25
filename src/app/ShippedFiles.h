#pragma once

#include <QString>

namespace velmora {

// The files that ship with the program (the default settings, report layouts and help). An installed
// program reads them from its share folder (/usr/share/velmora beside /usr/bin); run from anywhere
// else, such as the build tree, it uses the copies compiled into it.
class ShippedFiles
{
public:
    // The folder of the running program's shipped files.
    static QString folder();
    // The shipped files of a program whose file lies in `executableDir`.
    static QString folderFor(const QString& executableDir);
    // `name` ("Velmora.INI", "Reports", "Help/dotazy.html") inside folder().
    static QString path(const QString& name);
};

} // namespace velmora

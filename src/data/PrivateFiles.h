#pragma once

#include "data/Result.h"

#include <QString>

namespace velmora {

// Files and folders that hold patients' data are made for their owner only, whatever the umask of the
// process that makes them.
namespace PrivateFiles {

// Creates `path` as a new empty file (an existing one is an error), readable and writable by its owner.
Status createFile(const QString& path);
// Creates the folder `path` (and missing parents) unless it exists; a folder it creates is its owner's
// alone. An existing folder keeps its permissions.
Status makeFolder(const QString& path);

} // namespace PrivateFiles
} // namespace velmora

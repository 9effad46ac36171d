// "~" in a folder the user typed: the home folder, as a shell reads it.
#pragma once

#include <QString>

// "~" and "~/…" with the home folder put in place of the "~"; any other text as it is
// ("~user" and "a/~" included).
QString ExpandHomeFolder(const QString& typed);

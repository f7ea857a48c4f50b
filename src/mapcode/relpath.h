#pragma once
// The relative "/" path under which a page refers to a file.

#include <QString>

// target is the absolute path of the file referred to, base the absolute
// path of the page (the file itself, not its folder). The result is target
// relative to the folder of base: the leading folders both share are
// dropped, and every further folder of base adds one "../". Folder names
// compare exactly, as the file system does. It never fails.
QString getRelPath(const QString &target, const QString &base);

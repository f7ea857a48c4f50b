// Writes the icon that is installed for the desktop: the program's picture
// with its mask applied, so that its corners are transparent. Run at build
// time; the one argument is the file to write.

#include "app/resources.h"

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON.png\n", argv[0]);
        return 2;
    }
    const QImage icon = withMask(zIcon(), zIconMask());
    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

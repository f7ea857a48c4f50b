// Server-side map files: File > Export as CERN or NCSA map and File >
// Import CERN or NCSA map. The files are written and read by the functions
// of src/files; the document's change notices bring the window up to date.

#include "mainwin.h"

#include "files/mapfiles.h"
#include "platform/menumodel.h"

void mainWin::installMapFiles()
{
    MenuModel &bar = menus();
    bar.addHandler(this, QStringLiteral("ExportCERN"), std::function<bool()>([this] { return ExportCERN_Action(); }));
    bar.addHandler(this, QStringLiteral("ExportNCSA"), std::function<bool()>([this] { return ExportNCSA_Action(); }));
    bar.addHandler(this, QStringLiteral("ImportCERNNCSA"),
                   MenuModel::Handler([this](int index) { return ImportCERNNCSA_Action(index); }));
}

bool mainWin::ExportCERN_Action()
{
    mapFiles::exportMap(m, mapFiles::Format::CERN, this);
    return false;
}

bool mainWin::ExportNCSA_Action()
{
    mapFiles::exportMap(m, mapFiles::Format::NCSA, this);
    return false;
}

bool mainWin::ImportCERNNCSA_Action(int index)
{
    if (index == int(mapFiles::Format::CERN) || index == int(mapFiles::Format::NCSA))
        mapFiles::importMap(m, settings(), mapFiles::Format(index), this);
    return false;
}

#pragma once
// Finding and loading the picture of a document being opened, without the
// window: the document window's openImage calls these and then closes
// itself on a failure, or applies the zoom on success.
//
// Every question goes through the seams (file chooser, alerts) and the
// document dialogs (download dialog, image-size notice), so all of it runs
// in tests.

#include <QImage>
#include <QSize>
#include <QString>

class CaseDict;
class MapDocument;
class QWidget;
class settingsClass;

namespace pictureOpening {

// The file that the "/"-separated relative path names, seen from the folder
// that holds base (a path, where a page's address is a URL: fileOfUrl); ".." steps to the parent folder, every other field is a
// name as written (nothing is decoded). Empty when a folder on the way or
// the file itself does not exist, and for an empty field (a path that begins
// or ends with "/", or holds "//").
QString getMixedFolderItem(const QString &base, const QString &path);

// The picture of a map read from a page (the map record's "src", "width",
// "height"): the file a browser loads for the address from the page
// (fileOfUrl of the address as htmlModule::pageUrl takes it, from
// doc.page.codeSrc: "my%20pic.png" is the file "my pic.png"), over HTTP
// for an "http://" address (the download dialog, which may also leave
// the choice of a local copy), or asked for in an open dialog (also, as a
// missing one, when its address was too long to keep: "srcCut"). The dialog
// starts in the page's folder, also for a map that no IMG uses; a missing
// picture is named by the last field of its address, a data: address by its
// head up to its first ",". Sets the coded size doc.imageW, doc.imageH (-1
// when the record names no picture) and, for an "http://" address,
// doc.graphicUrl (the address as the page writes it). Answers the file, or an empty text when the user
// cancelled: the opening then stops without a message.
QString locatePagePicture(MapDocument &doc, const CaseDict &map, QWidget *parent);

// Loads file as the document's picture (doc.graphicSrc = file) and sets the
// coordinate space imageW by imageH: a size below 1 is the picture's own;
// when the coded size differs from the picture's, the image-size notice
// comes (unless settings.imgSizeWarning is off). The picture is answered at
// its own size, on white, without alpha: the canvas scales it to the coded
// size. A null image when the opening is to stop: the file is not readable,
// no picture, or a picture too large to hold (after the alert), or there is
// no file (no message).
QImage loadPicture(MapDocument &doc, const QString &file, settingsClass &settings, QWidget *parent);

// Both for a page's map: imageW and imageH start at -1, then
// locatePagePicture and loadPicture. A picture already in doc.graphicSrc
// is used as it is.
QImage openPagePicture(MapDocument &doc, const CaseDict &map, settingsClass &settings, QWidget *parent);

// The alert texts of a failed opening. A file that is no picture the
// program can read, named as the other file alerts name theirs.
QString notAPictureText(const QString &file);
// A picture whose pixels would take more than 1 GiB, with its size.
QString tooLargeText(QSize size);

} // namespace pictureOpening

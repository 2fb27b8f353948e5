// The column that the About box and the gestures help share.
#pragma once

#include <QList>

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

// The About box and the gestures help are laid out alike, so that one looks like the other: from
// the top a gap, a shipped picture and its caption centred, the box's own lines if it has any,
// and "OK" on the right after a last gap.
namespace picturecolumn {

// The picture at the column's top, read from the shipped file.
QLabel *makePicture(const QString &assetKey, QWidget *dialog);
// Gives the dialog its layout, with the lines left-aligned under the caption.
void layOut(QWidget *dialog, QLabel *picture, QLabel *caption, const QList<QLabel *> &lines,
            QAbstractButton *ok);

} // namespace picturecolumn

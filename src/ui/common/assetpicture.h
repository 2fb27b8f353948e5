#pragma once

#include <QString>

class QLabel;
class QWidget;

// A box of a fixed size showing a picture shipped beside the program, scaled to the box. It is
// empty until the picture has been read, and stays empty when it cannot be.
QLabel *makeAssetPicture(const QString &key, int side, QWidget *parent);

#pragma once

#include <QLabel>

// A plain text that asks for the width of its longest line and wraps only where it gets less,
// as in a narrow window. A word-wrapping QLabel asks for far less, so short texts wrap even in
// a wide dialog.
class WrappingLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WrappingLabel)

public:
    explicit WrappingLabel(const QString &text, QWidget *parent = nullptr);
    ~WrappingLabel() override;

    QSize sizeHint() const override;
};

#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

// The About box: the program's picture, the About text (selectable, to copy it) and "OK".
class AboutDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)

public:
    explicit AboutDialog(const QString &text, QWidget *parent = nullptr);
    ~AboutDialog() override;

    // The template with the version put in place of its one "%s"; the version goes in as it
    // is, "%" and all.
    static QString aboutText(const QString &serviceSiteName, const QString &version);

    QLabel *picture() const { return pictureBox; }
    QLabel *textLabel() const { return textBlock; }
    QAbstractButton *okButton() const { return ok; }

signals:
    void closeRequested();

private:
    QLabel *pictureBox;
    QLabel *textBlock;
    QAbstractButton *ok;
};

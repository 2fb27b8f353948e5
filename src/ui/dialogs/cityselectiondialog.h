// The city selection dialog's content: a scrolling list of the cities and "OK".
//
// A column of buttons in a QScrollArea rather than a QListWidget with a QDialogButtonBox: "OK"
// stands at the end of the list and scrolls with it, the dialog is as tall as its entries up to
// the room it has, and the typing that finds a city is the dialog's own: what was typed shows
// over the list and is kept while it matches nothing, so that Enter can refuse a typo.
#pragma once

#include "core/catalogue/catalogue.h"
#include "core/catalogue/citynames.h"
#include "core/catalogue/citysearch.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

// The content of the city selection dialog: one scrolling column with an
// entry per city, a gap, and "OK" at its end. The host that shows it caps
// its height with setMaximumHeight(); it is as tall as its content up to
// that, and scrolls beyond it.
//
// Each opening starts at the top of the list, with the keyboard on the
// first city (its focus proxy, for the host); the current city carries a
// check mark. Keyboard: Up, Down, Home, End, Page Up and Page Down move the
// focus through the list, Enter or Space chooses, Esc closes, Tab goes
// between the list and "OK", and typing goes to the city that CitySearch
// finds for the typed text. The typed text shows in the top right corner,
// in red while no city matches it, the keyboard staying where it was, and
// then Enter chooses nothing and Space is one more letter of the text, so
// a typo never takes the city the keyboard was left on; Backspace takes back
// its last letter, and a pause of a second starts afresh, measured between
// the keys' own times where the window system gives them. A click chooses
// the entry under the pointer: the focus it gives scrolls nothing.
class CitySelectionDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CitySelectionDialog)

public:
    // Writes the city list's diagnostic line for each entry, in the given
    // order: the list is built here, once per opening. Typing also finds a
    // city by the other names of its town.
    CitySelectionDialog(QList<CityEntry> cities, const QString &currentCity,
                        const CityNames &otherNames = {}, QWidget *parent = nullptr);
    ~CitySelectionDialog() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const QList<CityEntry> &cities() const { return entries; }
    QAbstractButton *entryButton(qsizetype index) const { return buttons.value(index); }
    QPushButton *okButton() const { return ok; }
    QScrollArea *scrollArea() const { return scroll; }
    // The entry of the current city; -1 when the list does not hold it.
    qsizetype markedIndex() const { return marked; }
    // The entry that has or last had the keyboard focus.
    qsizetype currentIndex() const { return current; }
    // What has been typed to find a city; hidden once the typing counts no more.
    QLabel *typedText() const { return typedLabel; }
    // Whether the typed text matches no city.
    bool typedMatchesNothing() const { return unmatched; }

signals:
    // A choice; closeRequested() follows at once.
    void citySelected(const CityEntry &entry);
    // "OK", Esc, or right after a choice.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void choose(qsizetype index);
    void moveTo(qsizetype index);
    bool moveByKey(const QKeyEvent &event);
    bool typeAhead(const QString &typed);
    bool takeBackTyped();
    void findTyped();
    void followKeyTimes(quint64 timestamp);
    void pauseTyping();
    void forgetTyped();
    void placeTypedLabel();
    void revealCurrent();

    const QList<CityEntry> entries;
    const CitySearch search;
    QList<QAbstractButton *> buttons;
    QScrollArea *scroll;
    QWidget *column;
    QPushButton *ok;
    qsizetype marked = -1;
    qsizetype current = 0;
    bool shownOnce = false;
    QLabel *typedLabel;
    // Runs while what was typed still counts.
    QTimer typingTimer;
    QString typed;
    bool unmatched = false;
    // What the pause's timer took away, until the next key says whether it came too soon.
    QString pausedTyped;
    // When the last key was pressed, by the window system's clock; 0 when it gave none.
    quint64 lastKeyTime = 0;
};

// The main menu's rows, layout and keyboard.
#include "ui/dialogs/mainmenu.h"

#include "ui/common/dialogbutton.h"
#include "ui/dialogs/menulabel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Row
{
    MainMenu::Command command;
    const char16_t *label;
    // Rows with a slot for an icon that none of them draws; the others have an empty box.
    bool iconSlot;
};

// Each label begins with a blank, which sets it off from the leading cell.
constexpr Row rows[] = {
    {MainMenu::Command::SelectCity, u" Выбрать город", true},
    {MainMenu::Command::ShowLegend, u" Показать легенду", true},
    {MainMenu::Command::Reload, u" Обновить прогноз", true},
    {MainMenu::Command::ShowInfo, u" Справка по жестам", true},
    {MainMenu::Command::ShowAbout, u" О программе", false},
};

constexpr int leadingCellHeight = 32;
constexpr int iconSize = 24;
// The city's name stands out as the menu's title.
constexpr double titleFontScale = 1.5;
constexpr int gapAfterTitle = 16;
constexpr int gapBeforeOk = 24;

} // namespace

MainMenu::MainMenu(const QString &cityName, QWidget *parent)
    : QWidget(parent)
    , titleLabel(new QLabel(cityName, this))
{
    setAccessibleName(QStringLiteral("Меню"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * titleFontScale);
    titleLabel->setFont(titleFont);

    auto *table = new QGridLayout;
    table->setContentsMargins(0, 0, 0, 0);
    table->setHorizontalSpacing(0);
    table->setVerticalSpacing(0);
    for (const Row &row : rows) {
        auto *cell = new QWidget(this);
        cell->setFixedSize(row.iconSlot ? iconSize : 0, leadingCellHeight);
        auto *label = new MenuLabel(QString::fromUtf16(row.label), this);
        const int index = int(labels.size());
        table->addWidget(cell, index, 0);
        table->addWidget(label, index, 1, Qt::AlignVCenter);
        leading.append(cell);
        labels.append(label);
        const Command command = row.command;
        connect(label, &MenuLabel::clicked, this, [this, command] { emit commandChosen(command); });
    }

    // Made after the commands, so that it follows them in the focus chain. Cyrillic О and К: the
    // menu's button alone is written so.
    ok = makeDialogButton(QStringLiteral("\u041E\u041A"), this);
    setFocusProxy(labels.first());
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(ok);
    connect(ok, &QAbstractButton::clicked, this, &MainMenu::closeRequested);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleLabel);
    column->addSpacing(gapAfterTitle);
    column->addLayout(table);
    column->addSpacing(gapBeforeOk);
    column->addLayout(actions);
}

MainMenu::~MainMenu() = default;

void MainMenu::keyPressEvent(QKeyEvent *event)
{
    const bool down = event->key() == Qt::Key_Down;
    if ((!down && event->key() != Qt::Key_Up) || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Round the commands; from "ОК" Down goes to the first and Up to the last.
    const auto focused = std::find(labels.cbegin(), labels.cend(), focusWidget());
    qsizetype next = down ? 0 : labels.size() - 1;
    if (focused != labels.cend()) {
        const qsizetype at = focused - labels.cbegin();
        next = (at + (down ? 1 : labels.size() - 1)) % labels.size();
    }
    labels.at(next)->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    event->accept();
}

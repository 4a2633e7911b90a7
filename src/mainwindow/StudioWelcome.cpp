/*
 * Builds the start page: a header with the brand and headline, three start cards, a drop hint, a
 * divider and a section with the recovery offers, an empty notice and recent project rows, all
 * inside a scroll area. The constructor builds every part once and keeps pointers to the pieces
 * that change later. The three setters store a new value only when it differs and then call
 * rebuildProjects, which sets which banners and notice are visible and recreates the project rows.
 * resizeEvent passes the width to applyWidth, which switches the cards between a row and a stacked
 * column.
 */
#include "mainwindow/StudioWelcome.h"

#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "mainwindow/ContentPresenter.h"
#include "mainwindow/MainWindowText.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>

namespace sablewick {

// Named, not anonymous: a member of a named class holds it.
namespace welcome_detail {

// A rounded surface with an optional hairline border, the ground of the cards and the banner.
class Surface : public QWidget {
public:
    // `radius` rounds every corner by that many pixels; `bordered` adds a one-pixel
    // separator-coloured outline on top of the fill.
    Surface(double radius, bool bordered, QWidget* parent = nullptr)
        : QWidget(parent), m_radius(radius), m_bordered(bordered)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const StudioColors colors = StudioColors::of(this);
        // The half-pixel inset puts the one-pixel pen on pixel centres inside the widget, so the
        // outline is not half clipped at the edges: a 100-pixel-wide widget gets a path from 0.5
        // to 99.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, m_radius, m_radius);
        // Only the rounded path is filled, so the corners outside it stay unpainted and show
        // whatever lies behind the widget.
        p.fillPath(path, colors.surface);
        if (m_bordered) {
            p.setPen(QPen(colors.separator, 1));
            p.drawPath(path);
        }
    }

private:
    double m_radius;
    bool m_bordered;
};

}  // namespace welcome_detail

namespace {

using welcome_detail::Surface;

// Returns the same label so word wrap can be turned on inside an addWidget call.
StudioLabel* wrapped(StudioLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// The offer of an edit that an earlier run left: what it is, and the button that brings it back.
Surface* recoveryBanner(const QString& title, StudioButton* button, QWidget* parent)
{
    // The banner is a borderless surface with a 16-pixel radius, unlike the cards, which have a
    // border.
    auto* banner = new Surface(16, false, parent);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(18, 18, 18, 18);
    bannerLayout->setSpacing(14);
    bannerLayout->addWidget(
        new StudioSymbolView(QStringLiteral("clock.arrow.circlepath"), 17, StudioLabelRole::readableAccent, banner));
    auto* bannerText = new QVBoxLayout;
    bannerText->setSpacing(4);
    bannerText->addWidget(new StudioLabel(title, StudioTextStyle::headline, StudioLabelRole::primary, banner));
    bannerText->addWidget(wrapped(
        new StudioLabel(MainWindowText::recoveryDetail, StudioTextStyle::callout, StudioLabelRole::secondary, banner)));
    // The text column takes all the spare width, which pushes the button to the right edge.
    bannerLayout->addLayout(bannerText, 1);
    // The button arrives without a parent from continueButton; reparenting it here makes the
    // banner own it, so it is deleted along with the banner.
    button->setParent(banner);
    bannerLayout->addWidget(button);
    return banner;
}

// The button is created without a parent and must go to recoveryBanner, which gives it one.
StudioButton* continueButton()
{
    return new StudioButton(MainWindowText::continueEditingButton, QStringLiteral("arrow.right"),
                            StudioButtonVariant::secondary, StudioControlSize::regular);
}

// The brand, the headline and its promise.
QLayout* hero(QWidget* page)
{
    // The text column stretches with factor 1 and the large symbol keeps its own width at the top
    // right, so a narrow page wraps the promise line before it squeezes the symbol.
    auto* hero = new QHBoxLayout;
    hero->setSpacing(0);
    auto* heroText = new QVBoxLayout;
    heroText->setSpacing(12);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(6);
    brand->addWidget(new StudioSymbolView(QStringLiteral("viewfinder"), 12, StudioLabelRole::readableAccent, page));
    auto* brandText =
        new StudioLabel(QStringLiteral("SABLEWICK"), StudioTextStyle::caption, StudioLabelRole::readableAccent, page);
    QFont brandFont = studioFont(StudioTextStyle::caption);
    brandFont.setWeight(QFont::DemiBold);
    brandFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    brandText->setFont(brandFont);
    brand->addWidget(brandText);
    brand->addStretch(1);
    heroText->addLayout(brand);
    auto* headline = new StudioLabel(QStringLiteral("Something worth showing."), StudioTextStyle::title,
                                     StudioLabelRole::primary, page);
    // Replaces the title style's font with size 34 DemiBold and tightens the letters by 1.1
    // pixels.
    QFont headlineFont = studioFont(34, QFont::DemiBold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.1);
    headline->setFont(headlineFont);
    heroText->addWidget(headline);
    heroText->addWidget(wrapped(new StudioLabel(QStringLiteral("Record a demo. Capture a detail. Make it yours."),
                                                StudioTextStyle::title3, StudioLabelRole::secondary, page)));
    hero->addLayout(heroText, 1);
    hero->addSpacing(12);
    auto* heroSymbol = new StudioSymbolView(QStringLiteral("record.circle"), 54, StudioLabelRole::readableAccent, page);
    // Clears the accessible name of this symbol, which only decorates the headline beside it.
    heroSymbol->setAccessibleName(QString());
    hero->addWidget(heroSymbol, 0, Qt::AlignTop);
    return hero;
}

QLayout* dropHint(QWidget* page)
{
    auto* hint = new QHBoxLayout;
    hint->setSpacing(7);
    hint->addWidget(new StudioSymbolView(QStringLiteral("arrow.down.document"), 13, StudioLabelRole::secondary, page));
    hint->addWidget(
        wrapped(new StudioLabel(MainWindowText::dropHint, StudioTextStyle::callout, StudioLabelRole::secondary, page)),
        1);
    return hint;
}

// The page stays centred at its greatest width.
QWidget* centred(QWidget* page)
{
    // The stretches on each side have factor 0 and the page has factor 1. While the viewport is
    // narrower than the page's maximum width of 1040, the page takes all the width. Beyond that
    // the stretches split what is left: a 1240-pixel viewport leaves 100 pixels on each side.
    auto* centring = new QWidget;
    auto* centringLayout = new QHBoxLayout(centring);
    centringLayout->setContentsMargins(0, 0, 0, 0);
    centringLayout->addStretch(0);
    centringLayout->addWidget(page, 1);
    centringLayout->addStretch(0);
    return centring;
}

}  // namespace

// One start card: symbol, title, detail and its action, side by side when compact.
class StudioWelcome::Card final : public Surface {
public:
    // The action widget is made by the caller; adding it to this card's layout reparents it to the
    // card. The closing setCompact(false) sets up the column layout and the detail's minimum
    // height before the card first shows.
    Card(const QString& title, const QString& symbol, const QString& detail, QWidget* action, QWidget* parent)
        : Surface(22, true, parent), m_action(action)
    {
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(22, 22, 22, 22);
        m_layout->setSpacing(18);
        m_symbol = new StudioSymbolView(symbol, 27, StudioLabelRole::readableAccent, this);
        m_symbol->setFixedSize(32, 32);
        auto* text = new QWidget(this);
        auto* textLayout = new QVBoxLayout(text);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(8);
        textLayout->addWidget(new StudioLabel(title, StudioTextStyle::headline, StudioLabelRole::primary, text));
        m_detail = wrapped(new StudioLabel(detail, StudioTextStyle::callout, StudioLabelRole::secondary, text));
        m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        textLayout->addWidget(m_detail);
        textLayout->addStretch(1);
        m_text = text;
        m_layout->addWidget(m_symbol);
        m_layout->addWidget(m_text, 1);
        m_layout->addWidget(m_action, 0, Qt::AlignLeft);
        setCompact(false);
    }

    void setCompact(bool compact)
    {
        // Compact puts symbol, text and action side by side and centres the symbol and action
        // vertically; otherwise they are stacked and aligned left.
        m_layout->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setAlignment(m_symbol, compact ? Qt::AlignVCenter : Qt::AlignLeft);
        m_layout->setAlignment(m_action, compact ? Qt::AlignVCenter : Qt::AlignLeft);
        // In the stacked layout the detail keeps at least 55 pixels of height, so a one-line
        // detail takes as much room as a longer one; in a row it shrinks to its text.
        m_detail->setMinimumHeight(compact ? 0 : 55);
    }

private:
    QBoxLayout* m_layout;
    StudioSymbolView* m_symbol;
    QWidget* m_text;
    StudioLabel* m_detail;
    QWidget* m_action;
};

StudioWelcome::StudioWelcome(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Because the scroll area resizes its widget, the centring widget follows the viewport's size
    // and the page can grow up to its maximum width; scrolling starts only when the content's
    // minimum height exceeds the viewport.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A stop for the controls inside, not for the view around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    // The page has no parent yet; centred() and setWidget below give it one.
    auto* page = new QWidget;
    page->setMaximumWidth(1040);
    page->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(36, 36, 36, 36);
    content->setSpacing(32);
    content->addLayout(hero(page));
    // makeStartCards and makeProjects fill the members that rebuildProjects, setCaptureBusy and
    // applyWidth dereference, so they must run before any of those.
    content->addLayout(makeStartCards(page));
    content->addLayout(dropHint(page));
    content->addWidget(new StudioDivider(page));
    content->addLayout(makeProjects(page));
    content->addStretch(1);

    QWidget* centring = centred(page);
    scroll->setWidget(centring);
    // After setWidget, which turns the widget's own background on.
    scroll->viewport()->setAutoFillBackground(false);
    // The centring widget is also left unfilled, so the window's own background shows through
    // every layer down to the page.
    centring->setAutoFillBackground(false);

    // The setters rebuild only when a value changes. Without this first call, both banners would
    // stay visible until a setter received a value that differs from the current one.
    rebuildProjects();
}

// The three ways to begin, each on a card that says what it makes.
QBoxLayout* StudioWelcome::makeStartCards(QWidget* page)
{
    m_newRecording = new StudioButton(QStringLiteral("New recording"), QStringLiteral("record.circle"),
                                      StudioButtonVariant::primary, StudioControlSize::large, page);
    // The two buttons are kept as members so that setCaptureBusy can disable them.
    connect(m_newRecording, &QAbstractButton::clicked, this, &StudioWelcome::record);
    m_takeScreenshot = new StudioButton(QStringLiteral("Take screenshot"), QStringLiteral("camera"),
                                        StudioButtonVariant::secondary, StudioControlSize::large, page);
    connect(m_takeScreenshot, &QAbstractButton::clicked, this, &StudioWelcome::screenshot);
    auto* openFile = new StudioButton(QStringLiteral("Open a file"), QStringLiteral("folder"),
                                      StudioButtonVariant::secondary, StudioControlSize::large, page);
    // The menu is parented to the button, so it is deleted along with the button. The click opens
    // it at the button's bottom-left corner, in global coordinates.
    auto* openMenu = new QMenu(openFile);
    openMenu->addAction(QStringLiteral("Open video…"), this, &StudioWelcome::openVideo);
    openMenu->addAction(QStringLiteral("Open image…"), this, &StudioWelcome::openImage);
    openMenu->addSeparator();
    openMenu->addAction(QStringLiteral("Open project…"), this, &StudioWelcome::openProject);
    connect(openFile, &QAbstractButton::clicked, openMenu,
            [openFile, openMenu] { openMenu->popup(openFile->mapToGlobal(QPoint(0, openFile->height()))); });

    // The layout is created without a parent; the constructor adds it to the page's layout, which
    // takes ownership. It starts as a row, and applyWidth stacks it once the widget is narrower
    // than compactWidth.
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->setSpacing(16);
    m_cardWidgets = {
        new Card(QStringLiteral("Record a demo"), QStringLiteral("record.circle"),
                 QStringLiteral("Your screen, with smooth zooms that follow clicks and typing."), m_newRecording, page),
        new Card(QStringLiteral("Capture a detail"), QStringLiteral("camera"),
                 QStringLiteral("A screenshot, framed with your background and annotations."), m_takeScreenshot, page),
        new Card(QStringLiteral("Make it yours"), QStringLiteral("square.and.arrow.down"),
                 QStringLiteral("Bring in a video or image. Fine-tune the frame, focus and sound."), openFile, page),
    };
    // Each card gets stretch 1, so the cards share the row's width equally; top alignment keeps
    // each card at its own height instead of stretching it to the tallest.
    for (Card* card : m_cardWidgets)
        m_cards->addWidget(card, 1, Qt::AlignTop);
    return m_cards;
}

// The recovery offers and the recent projects under their header.
QLayout* StudioWelcome::makeProjects(QWidget* page)
{
    auto* projects = new QVBoxLayout;
    projects->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* headerTitle = new StudioLabel(QStringLiteral("Pick up where you left off"), StudioTextStyle::title3,
                                        StudioLabelRole::primary, page);
    // Sets the title3 style again, this time with DemiBold weight.
    headerTitle->setTextStyle(StudioTextStyle::title3, QFont::DemiBold);
    header->addWidget(headerTitle);
    header->addStretch(1);
    auto* openProjectButton = new StudioButton(QStringLiteral("Open project…"), QString(),
                                               StudioButtonVariant::tertiary, StudioControlSize::compact, page);
    connect(openProjectButton, &QAbstractButton::clicked, this, &StudioWelcome::openProject);
    header->addWidget(openProjectButton);
    projects->addLayout(header);

    StudioButton* continueVideo = continueButton();
    connect(continueVideo, &QAbstractButton::clicked, this, &StudioWelcome::recover);
    m_recoveryBanner = recoveryBanner(MainWindowText::recoveryTitle, continueVideo, page);
    projects->addWidget(m_recoveryBanner);
    // The image edit's offer says which edit it brings back, to the eye and to a screen reader.
    StudioButton* continueImage = continueButton();
    continueImage->setAccessibleName(MainWindowText::continueImageEditName);
    connect(continueImage, &QAbstractButton::clicked, this, &StudioWelcome::recoverImage);
    m_imageRecoveryBanner = recoveryBanner(MainWindowText::imageRecoveryTitle, continueImage, page);
    projects->addWidget(m_imageRecoveryBanner);

    // The notice appears only when there is no recovery offer and no recent project (see
    // rebuildProjects).
    auto* empty = new QWidget(page);
    auto* emptyLayout = new QHBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 8, 0, 8);
    emptyLayout->setSpacing(6);
    emptyLayout->addWidget(new StudioSymbolView(QStringLiteral("internaldrive"), 13, StudioLabelRole::secondary, empty));
    emptyLayout->addWidget(wrapped(new StudioLabel(MainWindowText::emptyProjects, StudioTextStyle::callout,
                                                   StudioLabelRole::secondary, empty)), 1);
    m_emptyProjects = empty;
    projects->addWidget(empty);

    // This layout holds only the project rows, so rebuildProjects can empty and refill it without
    // touching the header, banners or notice.
    m_projectRows = new QVBoxLayout;
    m_projectRows->setSpacing(4);
    projects->addLayout(m_projectRows);
    return projects;
}

void StudioWelcome::setRecentProjects(const QList<QUrl>& projects)
{
    // An unchanged list returns early, so the rows are not deleted and recreated and keyboard
    // focus is not lost.
    if (m_recentProjects == projects)
        return;
    m_recentProjects = projects;
    rebuildProjects();
}

void StudioWelcome::setRecoveryAvailable(bool available)
{
    if (m_recoveryAvailable == available)
        return;
    m_recoveryAvailable = available;
    rebuildProjects();
}

void StudioWelcome::setImageRecoveryAvailable(bool available)
{
    if (m_imageRecoveryAvailable == available)
        return;
    m_imageRecoveryAvailable = available;
    rebuildProjects();
}

void StudioWelcome::setCaptureBusy(bool busy)
{
    // Only recording and screenshots are disabled while a capture runs; opening files and projects
    // stays available.
    m_newRecording->setEnabled(!busy);
    m_takeScreenshot->setEnabled(!busy);
}

void StudioWelcome::rebuildProjects()
{
    m_recoveryBanner->setVisible(m_recoveryAvailable);
    m_imageRecoveryBanner->setVisible(m_imageRecoveryAvailable);
    // For example, with no video recovery, no image recovery and no recent projects, the notice
    // shows; any one of the three hides it.
    m_emptyProjects->setVisible(!m_recoveryAvailable && !m_imageRecoveryAvailable && m_recentProjects.isEmpty());
    // takeAt(0) returns null once the layout is empty, which ends the loop. Each old row widget is
    // deleted together with its children, and then its layout item is deleted.
    while (QLayoutItem* item = m_projectRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Shows at most the first shownRecentProjects entries, or fewer when the list is shorter; the
    // rest are kept but not shown.
    for (const QUrl& project : m_recentProjects.mid(0, shownRecentProjects)) {
        auto* row = new StudioStyledButton(QString(), StudioButtonVariant::tertiary, StudioControlSize::regular,
                                           StudioButtonLayout::row, this);
        // The tooltip shows the full local path, while the accessible name gives the title,
        // matching the row's first label.
        row->setToolTip(project.toLocalFile());
        row->setAccessibleName(ContentPresenter::recentProjectTitle(project));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(12);
        layout->addWidget(new StudioSymbolView(QStringLiteral("doc.text"), 15, StudioLabelRole::readableAccent, row));
        auto* names = new QVBoxLayout;
        names->setSpacing(3);
        names->addWidget(new StudioLabel(ContentPresenter::recentProjectTitle(project), StudioTextStyle::body,
                                         StudioLabelRole::primary, row));
        names->addWidget(new StudioLabel(ContentPresenter::recentProjectFolder(project), StudioTextStyle::caption,
                                         StudioLabelRole::secondary, row));
        layout->addLayout(names, 1);
        layout->addWidget(new StudioSymbolView(QStringLiteral("arrow.up.right"), 13, StudioLabelRole::secondary, row));
        // The minimum height comes from the row's content layout, so the row is never squeezed
        // below its two lines of text.
        row->setMinimumHeight(layout->sizeHint().height());
        // Child widgets let the mouse through, so a press anywhere on the row reaches the button
        // and counts as its click.
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The project is captured by value, so each row keeps opening its own file even after the
        // list changes.
        connect(row, &QAbstractButton::clicked, this, [this, project] { emit openRecent(project); });
        m_projectRows->addWidget(row);
    }
}

void StudioWelcome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width applied is the welcome widget's own width, not the page's, which is capped at
    // 1040.
    applyWidth(event->size().width());
}

void StudioWelcome::applyWidth(int width)
{
    const bool compact = width < compactWidth;
    // The check on direction matters as well as m_compact: a call that reports the same compact
    // flag still rearranges the cards if their layout direction doesn't match it yet. For example,
    // a non-compact width while the cards are already in a row returns early.
    if (compact == m_compact && m_cards->direction() == (compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_compact = compact;
    m_cards->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked cards sit 12 pixels apart, and cards side by side 16.
    m_cards->setSpacing(compact ? 12 : 16);
    for (Card* card : m_cardWidgets)
        card->setCompact(compact);
}

}  // namespace sablewick

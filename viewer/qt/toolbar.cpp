/*
 * Turns the core's command tables into Qt actions for a menu and a toolbar. Triggering an action
 * calls the given sink with the entry's command id, and both builders return their actions in maps
 * by id for later access. The settings menu has to exist before the toolbar, which hangs it on its
 * drop-down button. One proxy style, shared by the bar, its buttons and its separators, keeps the
 * widths tight.
 */
#include "qt/toolbar.h"

#include "core/controls.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QProxyStyle>
#include <QToolButton>

namespace viewer_qt {
namespace {

// Separators 20 pixels wide.
class ToolbarStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ToolBarSeparatorExtent) return 20;
        // Tight buttons, so that the whole bar fits the default window.
        if (metric == PM_ToolBarItemSpacing || metric == PM_ToolBarItemMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        // The content's width plus 6 pixels replaces the base style's width: 40 pixels of content
        // give a 46-pixel button. The height stays as the base style has it.
        if (type == CT_ToolButton) size.setWidth(contents.width() + 6);
        return size;
    }
};

// A button whose table entry has no tooltip shows none; an action would
// otherwise offer its caption as one.
class NoTooltip : public QObject {
  public:
    using QObject::QObject;
    // Returning true ends a tooltip event here, before the button handles it; other events pass
    // on.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// Qt reads a single "&" as a mnemonic mark, so it is doubled to show as itself. The length is
// passed because a string_view need not end in a null.
QString menu_text(std::string_view caption) {
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))
        .replace("&", "&&");
}

} // namespace

SettingsMenu build_settings_menu(QWidget* parent, const CommandSink& run) {
    SettingsMenu m;
    m.menu = new QMenu(parent);
    m.menu->setObjectName("settingsMenu");
    using namespace viewer::id;
    for (const viewer::MenuEntry& entry : viewer::settings_menu()) {
        if (entry.caption == "-") {
            m.menu->addSeparator();
            continue;
        }
        QAction* action = m.menu->addAction(menu_text(entry.caption));
        action->setData(entry.id);
        switch (entry.id) {
        case kCube:
        case kSphere:
        case kFile:
        case kBackFaceCull:
        case kDepthSort:
        case kSurfaceLines:
        case kMarkers:
        case kAsIsData:
        case kStretchBGImage:
            // Qt flips the mark of a checkable action before it sends triggered, so the sink runs
            // with the mark already changed.
            action->setCheckable(true);
            break;
        default:
            break;
        }
        const int32_t id = entry.id;
        // The sink and the id are captured by value, so the caller's sink object may go away. The
        // menu as context ends the connection when it is destroyed.
        QObject::connect(action, &QAction::triggered, m.menu, [run, id] { run(id); });
        m.items[entry.id] = action;
    }
    return m;
}

Toolbar build_toolbar(QWidget* parent, QMenu* settings_menu, const CommandSink& run) {
    Toolbar t;
    t.bar = new QToolBar("Toolbar", parent);
    t.bar->setObjectName("toolbar");
    t.bar->setProperty("controlId", viewer::id::kToolbar);
    auto* style = new ToolbarStyle;
    // setStyle does not take ownership; as a child of the bar the style is deleted with it.
    style->setParent(t.bar);
    t.bar->setStyle(style);
    t.bar->setMovable(false);
    t.bar->setFloatable(false);
    t.bar->setIconSize(QSize(24, 24));
    t.bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Captions in the window's face, smaller and not bold: eighteen buttons
    // then fit a window of the default width.
    QFont caption = t.bar->font();
    caption.setBold(false);
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    t.bar->setFont(caption);

    auto* group = new QActionGroup(t.bar);
    // Unlike a plain exclusive group, this lets the checked action be switched off again, leaving
    // none checked.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const viewer::ToolButton& b : viewer::toolbar_buttons()) {
        if (b.style == viewer::ButtonStyle::Separator) {
            // A widget's style does not pass to its children: the separator takes it itself.
            if (QWidget* separator = t.bar->widgetForAction(t.bar->addSeparator()))
                separator->setStyle(style);
            continue;
        }
        const QString icon =
            QString(":/icons/%1.svg").arg(QString::fromLatin1(b.icon.data(), b.icon.size()));
        QAction* action = new QAction(QIcon(icon), menu_text(b.caption), t.bar);
        action->setData(b.id);
        action->setToolTip(QString::fromUtf8(b.tooltip.data(), b.tooltip.size()));
        action->setCheckable(b.style == viewer::ButtonStyle::Check ||
                             b.style == viewer::ButtonStyle::CheckGroup);
        if (b.style == viewer::ButtonStyle::CheckGroup) group->addAction(action);
        const int32_t id = b.id;
        QObject::connect(action, &QAction::triggered, t.bar, [run, id] { run(id); });
        t.bar->addAction(action);
        // The bar creates the button while adding the action, so it can be looked up only
        // afterwards.
        auto* button = qobject_cast<QToolButton*>(t.bar->widgetForAction(action));
        if (button) {
            button->setObjectName(QString("button%1").arg(b.id));
            button->setStyle(style);
            if (b.tooltip.empty()) button->installEventFilter(new NoTooltip(button));
            if (b.style == viewer::ButtonStyle::DropDown) {
                // The button does not take ownership of the menu, which stays with its own parent.
                button->setMenu(settings_menu);
                button->setPopupMode(QToolButton::MenuButtonPopup);
                t.settings = button;
            }
        }
        t.buttons[b.id] = action;
    }
    return t;
}

} // namespace viewer_qt

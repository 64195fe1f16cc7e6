#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace velquor {

/// Where the window's controls go when it is larger than its design size. Each control keeps
/// its design place and moves and stretches by its shares of the extra width and height: a
/// list that grows downwards has a height share of 1, the button under it a top share of 1.
/// The left panel can be widened too, out of the extra width: its controls widen by as much,
/// and every other control moves right by it and shares what is left of the extra width.
class Growth {
public:
    /// Shares of the extra width (`left`, `width`) and of the extra height (`top`, `height`);
    /// `inPanel` for a control of the left panel.
    struct Shares {
        double left = 0, top = 0, width = 0, height = 0;
        bool inPanel = false;
    };

    /// Records `widget`'s present place as its design place, moved by `shares` from now on.
    void follow(QWidget *widget, Shares shares);
    /// Gives `widget` a new design place and shares, and puts it there at the present size.
    void redesign(QWidget *widget, QRect design, Shares shares);
    /// The place `widget` has at the design size.
    QRect design(const QWidget *widget) const;

    /// Places every control for a window `extra` larger than its design size, the left panel
    /// `panel` wider than designed; the panel takes no more than the extra width.
    void grow(QSize extra, int panel = 0);
    /// How much wider than designed the left panel is now.
    int panel() const { return panel_; }

private:
    struct Entry {
        QWidget *widget;
        QRect design;
        Shares shares;
    };
    void place(const Entry &entry) const;
    Entry *find(const QWidget *widget);
    const Entry *find(const QWidget *widget) const;

    std::vector<Entry> entries_;
    QSize extra_{0, 0};
    int panel_ = 0;
};

} // namespace velquor

#include "growth.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace velquor {

void Growth::follow(QWidget *widget, Shares shares)
{
    entries_.push_back({widget, widget->geometry(), shares});
}

void Growth::redesign(QWidget *widget, QRect design, Shares shares)
{
    Entry *entry = find(widget);
    if (!entry)
        entry = &entries_.emplace_back(Entry{widget, design, shares});
    entry->design = design;
    entry->shares = shares;
    place(*entry);
}

QRect Growth::design(const QWidget *widget) const
{
    const Entry *entry = find(widget);
    return entry ? entry->design : widget->geometry();
}

void Growth::grow(QSize extra, int panel)
{
    extra_ = extra.expandedTo({0, 0});
    panel_ = std::clamp(panel, 0, extra_.width());
    for (const Entry &entry : entries_)
        place(entry);
}

void Growth::place(const Entry &entry) const
{
    // Both edges are rounded from their own shares, so two controls whose shares meet (one's
    // left and width, the next one's left) keep the gap they have at the design size.
    const auto moved = [](int edge, double share, int extra) { return edge + int(std::lround(share * extra)); };
    const QRect &d = entry.design;
    const Shares &s = entry.shares;
    // The panel's controls widen with it; the others move right by it, sharing the rest.
    const int shift = s.inPanel ? 0 : panel_;
    const int width = s.inPanel ? extra_.width() : extra_.width() - panel_;
    const int left = moved(d.left(), s.left, width) + shift;
    const int right = moved(d.left() + d.width(), s.left + s.width, width) + shift + (s.inPanel ? panel_ : 0);
    const int top = moved(d.top(), s.top, extra_.height());
    const int bottom = moved(d.top() + d.height(), s.top + s.height, extra_.height());
    entry.widget->setGeometry(left, top, right - left, bottom - top);
}

Growth::Entry *Growth::find(const QWidget *widget)
{
    for (Entry &entry : entries_)
        if (entry.widget == widget)
            return &entry;
    return nullptr;
}

const Growth::Entry *Growth::find(const QWidget *widget) const
{
    return const_cast<Growth *>(this)->find(widget);
}

} // namespace velquor

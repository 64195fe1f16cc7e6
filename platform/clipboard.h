#pragma once

#include <QString>

namespace velquor {

/// The system clipboard. Abstract so tests can read what was copied without a display.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void clear() = 0;
    virtual void setText(const QString &text) = 0;
};

class QtClipboard : public Clipboard {
public:
    void clear() override;
    void setText(const QString &text) override;
};

} // namespace velquor

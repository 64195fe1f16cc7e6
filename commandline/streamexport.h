#pragma once

// The formats written as they come, a file after the other: text as Copy gives it, and JSON
// Lines.

#include "exportjob.h"
#include "formats.h"
#include "output.h"

namespace velquor::exporting {

/// Text: each result as Copy gives it; with several files, after a heading that names the
/// file by its own bytes, as a listing in a terminal does.
class TextRenderer : public Renderer {
public:
    explicit TextRenderer(bool headings) : headings_(headings) {}
    ConversionParts parts() const override { return {false, false, true}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        out.bytes = headings_ ? "==> " + nativePath(path) + " <==\r\n" + converted.Resu : converted.Resu;
    }
    /// What the sink writes between two texts: a blank line, as between a terminal's listings.
    static QByteArray between() { return QByteArrayLiteral("\r\n"); }

private:
    const bool headings_;
};

/// JSON Lines: a line per file, its name shown as UTF-8.
class JsonLinesRenderer : public Renderer {
public:
    ConversionParts parts() const override { return {false, true, false}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        out.bytes = jsonLine(utf8Of(shownPath(path)), converted.shown, converted.files, out.saved);
    }
};

/// Names: each kept file's path by its own bytes, ended by a line end or a NUL, as grep -l and
/// grep -lZ give it.
class NamesRenderer : public Renderer {
public:
    explicit NamesRenderer(bool nullSeparated) : end_(nullSeparated ? '\0' : '\n') {}
    ConversionParts parts() const override { return {false, false, false}; }
    void render(const QString &path, const ConversionResult &, ExportOutcome &out) override
    {
        out.bytes = nativePath(path) + end_;
    }
    bool reportsInvalid() const override { return false; }

private:
    const char end_;
};

/// Writes each kept file's output as it comes, with `between` between two of them: texts
/// need a blank line to be told apart, while a line of JSON or a name ends itself. The first
/// kept file, wherever it comes among the files, goes without.
class StreamSink : public ExportSink {
public:
    StreamSink(QByteArray between, Output &output, const ExportReport &report, const OutputGuard &guard)
        : ExportSink(report, guard), between_(std::move(between)), output_(output)
    {
    }

protected:
    void write(ExportOutcome &outcome) override
    {
        if (!outcome.kept)
            return;
        if (anyWritten_ && !between_.isEmpty())
            output_.write(between_);
        output_.write(outcome.bytes);
        anyWritten_ = true;
    }
    bool finishWriting() override { return true; }

private:
    const QByteArray between_;
    Output &output_;
    bool anyWritten_ = false;
};

} // namespace velquor::exporting

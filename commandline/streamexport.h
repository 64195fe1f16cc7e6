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
    /// With a `label`, every heading says it before the path, even one file's.
    TextRenderer(bool headings, const std::optional<QByteArray> &label)
        : headings_(headings || label), label_(label ? *label + ':' : QByteArray())
    {
    }
    ConversionParts parts() const override { return {false, false, true}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        out.bytes = headings_ ? "==> " + label_ + nativePath(path) + " <==\r\n" + converted.Resu : converted.Resu;
    }
    /// What the sink writes between two texts: a blank line, as between a terminal's listings.
    static QByteArray between() { return QByteArrayLiteral("\r\n"); }

private:
    const bool headings_;
    const QByteArray label_; ///< the label and its colon, by the argument's own bytes
};

/// JSON Lines: a line per file, its name shown as UTF-8, and given as its bytes too where
/// that loses them or `fileBytes` asks.
class JsonLinesRenderer : public Renderer {
public:
    /// `label`: the argument's bytes.
    JsonLinesRenderer(const std::optional<QByteArray> &label, bool fileBytes) : fileBytes_(fileBytes)
    {
        if (label)
            name_.label = utf8Of(shownPath(pathFromNative(*label)));
    }
    ConversionParts parts() const override { return {false, true, false}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        name_.file = utf8Of(shownPath(path));
        name_.fileBytes = fileBytesOf(path, fileBytes_);
        out.bytes = jsonLine(name_, converted.shown, converted.files, out.saved);
    }

private:
    const bool fileBytes_;
    RecordName name_; ///< its label kept from one file to the next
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

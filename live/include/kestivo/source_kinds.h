// Every kind of source that pass text comes from, one row each: what the
// window's File menu, kestivo's command line and the archive know of it.
// Adding a source is one TextSource class and one row in source_kinds.cpp;
// the menu item, the option and the archive name follow from the row.
#pragma once

#include "kestivo/settings_parser.h"
#include "kestivo/text_source.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kestivo::live {

// A source made from a row, or why it could not be.
struct MadeSource {
    std::unique_ptr<TextSource> source;
    QString error; // for the status line; empty when made
};

struct SourceKind {
    // What TextSource::kind() of its sources returns.
    QString name;
    // What archived passes of this kind carry in `passes.source`.
    QString archiveName;
    // The File menu item that follows it ("&" before its access key), and
    // its object name; empty for a kind without one (typed text, pass files).
    QString menuText;
    QString menuName;
    // Whether the menu item asks for a file to follow first.
    bool asksForFile = false;
    // The command-line option that follows it ("--follow"), empty for none,
    // and what its value stands for ("FILE"); the value may be left out
    // unless `valueRequired`.
    QString option;
    QString optionValue;
    bool valueRequired = false;
    // Makes a source following `target` (the file chosen or named, the
    // option's value; may be empty) with conf.ini's values. Empty for kinds
    // that are not followed.
    std::function<MadeSource(const QString& target, const settings::Settings& settings)> make;
    // What the menu item asks for besides a file: a sound card input (the
    // choice is kept in conf.ini as AUDIO_INPUT).
    enum class Asks { Nothing, AudioInput };
    Asks asks = Asks::Nothing;
};

// The rows, in the order of the File menu and of the options.
const std::vector<SourceKind>& SourceKinds();
// The row of kind `name`, or null.
const SourceKind* FindSourceKind(const QString& name);
// The row whose archive name is `archiveName`, or null.
const SourceKind* FindArchivedKind(const QString& archiveName);

// Adds `row` to the table while it lives (a stand-in source in a test).
class ScopedSourceKind {
public:
    explicit ScopedSourceKind(SourceKind row);
    ~ScopedSourceKind();
    ScopedSourceKind(const ScopedSourceKind&) = delete;
    ScopedSourceKind& operator=(const ScopedSourceKind&) = delete;

private:
    QString name_;
};

} // namespace kestivo::live

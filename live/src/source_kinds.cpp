/*
 * Keeps the one table of source kinds. Each row names a kind and its archive name, may give it a
 * menu entry and command-line option, and may give a factory that builds the live source from a
 * target and the settings. Lookups search by name or by archive name. A ScopedSourceKind adds a
 * row for as long as it lives and erases every row of that name when it ends. The typed, file and
 * audio-file rows have no factory here.
 */
#include "kestivo/source_kinds.h"

#include "kestivo/audio_source.h"
#include "kestivo/file_follower.h"
#include "kestivo/fldigi_client.h"

#include <algorithm>

namespace kestivo::live {
namespace {

// The target goes to FileFollower as given; the settings play no part.
MadeSource MakeFileFollower(const QString& target, const settings::Settings&) {
    return {std::make_unique<FileFollower>(target), {}};
}

// fldigi at `target`, else at the FLDIGI value, else at 127.0.0.1:7362.
MadeSource MakeFldigiClient(const QString& target, const settings::Settings& settings) {
    // A target given here wins over the setting; with neither, an empty text is parsed.
    const QString text = !target.isEmpty() ? target
                         : settings.fldigi ? QString::fromStdString(*settings.fldigi)
                                           : QString();
    const std::optional<FldigiAddress> where = ParseFldigiAddress(text);
    // A text that does not parse gives no source and a message quoting that text.
    if (!where)
        return {nullptr, QStringLiteral("fldigi address %1 cannot be read").arg(text)};
    return {std::make_unique<FldigiClient>(*where), {}};
}

// The sound card input `target` (an id or a description), else AUDIO_INPUT,
// else the system's default input; recordings where AUDIO_RECORDINGS says.
MadeSource MakeAudioSource(const QString& target, const settings::Settings& settings) {
    // With neither a target nor a setting, the device is an empty string.
    const QString device = !target.isEmpty()     ? target
                           : settings.audioInput ? QString::fromStdString(*settings.audioInput)
                                                 : QString();
    return {std::make_unique<AudioSource>(device, RecordingsFromSetting(settings.audioRecordings)),
            {}};
}

// A function-local static, built on first use and returned by reference, so rows added by
// ScopedSourceKind are seen by every later lookup.
std::vector<SourceKind>& Table() {
    static std::vector<SourceKind> rows{
        {QStringLiteral("typed"), QStringLiteral("typed"), {}, {}, false, {}, {}, false, {}},
        {QStringLiteral("file"), QStringLiteral("file"), {}, {}, false, {}, {}, false, {}},
        // A recording decoded from the window (File > Open Audio...).
        {QStringLiteral("audio-file"),
         QStringLiteral("audio-file"),
         {},
         {},
         false,
         {},
         {},
         false,
         {}},
        {QStringLiteral("follow"), QStringLiteral("follow"), QStringLiteral("&Follow File..."),
         QStringLiteral("MenuFileFollowFile"), true, QStringLiteral("--follow"),
         QStringLiteral("FILE"), true, MakeFileFollower},
        {QStringLiteral("fldigi"), QStringLiteral("fldigi"), QStringLiteral("Follow fl&digi"),
         QStringLiteral("MenuFileFollowFldigi"), false, QStringLiteral("--follow-fldigi"),
         QStringLiteral("HOST:PORT"), false, MakeFldigiClient},
        {QStringLiteral("audio"), QStringLiteral("audio"),
         QStringLiteral("&Listen to Audio Input..."), QStringLiteral("MenuFileListen"), false,
         QStringLiteral("--listen"), QStringLiteral("DEVICE"), false, MakeAudioSource,
         SourceKind::Asks::AudioInput},
    };
    return rows;
}

} // namespace

const std::vector<SourceKind>& SourceKinds() {
    return Table();
}

// Returns the first row with that name, searching in table order, so a built-in row comes before a
// scoped row of the same name.
const SourceKind* FindSourceKind(const QString& name) {
    for (const SourceKind& row : Table())
        if (row.name == name)
            return &row;
    return nullptr;
}

// Matches on archiveName rather than name, returning the first such row or nullptr.
const SourceKind* FindArchivedKind(const QString& archiveName) {
    for (const SourceKind& row : Table())
        if (row.archiveName == archiveName)
            return &row;
    return nullptr;
}

ScopedSourceKind::ScopedSourceKind(SourceKind row) : name_(row.name) {
    Table().push_back(std::move(row));
}

// Erases every row whose name equals name_, not just the row this object added.
ScopedSourceKind::~ScopedSourceKind() {
    auto& rows = Table();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const SourceKind& row) { return row.name == name_; }),
               rows.end());
}

} // namespace kestivo::live

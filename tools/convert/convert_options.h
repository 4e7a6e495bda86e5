// The command line of kestivo-convert, the options of the screenshot
// converter: -out png, -transpcolor R G B, -colors N, -crop X Y W H, -quiet,
// -D, then one file name.
#pragma once

#include "image_conversion.h"

#include <QString>
#include <QStringList>

namespace kestivo::convert {

struct Options {
    ConversionSettings conversion;
    bool quiet = false;
    bool deleteSource = false; // -D: the source goes once the PNG is written
    bool help = false;
    bool version = false; // --version: print the version line, convert nothing
    QString source;
};

struct ParseResult {
    Options options;
    QString error; // empty when the command line is good
};

// `arguments` without the program name.
ParseResult ParseArguments(const QStringList& arguments);

QString UsageText();

// "kestivo-convert VERSION" and a line break.
QString VersionLine();

} // namespace kestivo::convert

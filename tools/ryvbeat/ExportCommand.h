#pragma once
// `ryvbeat export`: analyses the inputs and writes them in the chosen format.
#include <cstdio>
#include <string>
#include <vector>

#include "AnalysisCache.h"
#include "CommandLine.h"

namespace ryvbeat
{
/** Where each export goes: one path per input (midi, labels, beats) or one
    for all (rekordbox); "-" is standard output. Found from --output before
    any analysis: none writes beside each input (NAME.mid, NAME.labels.txt,
    NAME.beats) or to rekordbox.xml; a folder receives the files; a file name
    takes the one export. False, with the usage mistake, when the outputs
    cannot be told or would overwrite an input or each other. */
bool planExportOutputs(const CommandLine& line, const std::vector<std::string>& files,
                       std::vector<std::string>& outputs, std::string& why);

/** Analyses @p files (as analyze does, with the list the kind uses by
    default: straight for rekordbox, tracked for the others) and writes every
    export atomically. A file that fails or has no beats is reported and gets
    no export (it is left out of a collection); the exit status is then 1.
    @p note prints a message on standard error. */
int runExport(const CommandLine& line, const std::vector<std::string>& files,
              const std::vector<std::string>& outputs, const AnalysisCache* pCache, int iJobs,
              std::FILE* pStdout, void (*note)(const std::string&));
} // namespace ryvbeat

/*
 * Prints a failed check as "file:line: function: Assertion `text' failed.", flushes standard
 * error, then aborts.
 */
#include "kxoVecLib/kxoAssert.h"

#include <cstdio>
#include <cstdlib>

void kxoAssertFailed(const char* pcText, const char* pcFile, int iLine, const char* pcFunction)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", pcFile, iLine, pcFunction, pcText);
    std::fflush(stderr);
    std::abort();
}

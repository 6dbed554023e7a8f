#pragma once

// Argument checks of the library and the engine.
//
// A check marks a programming error of the caller: it is always compiled in (release builds
// included), reports source file, line, function and the text of the failed condition on
// standard error and stops the process. The condition is written as the negation of the
// fault, so the report reads like "!(pfSrc == 0 || pfDest == 0)".

[[noreturn]] void kxoAssertFailed(const char* pcText, const char* pcFile, int iLine, const char* pcFunction);

#define kxoAssert(cond) ((cond) ? static_cast<void>(0) : kxoAssertFailed(#cond, __FILE__, __LINE__, __func__))

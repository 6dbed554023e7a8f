// Result codes of the loop tempo estimator: the values of the engine's one table of codes,
// kept here so that this library does not depend on the engine above it.
#pragma once

enum DaLoopaErrors_t
{
    kDaLoopaNoError = 0,
    kDaLoopaCreateFailed = 1000001, // an instance or a buffer could not be made
    kDaLoopaInvalidParam = 5000003  // a size or index outside its range
};

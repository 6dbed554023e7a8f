#pragma once

// In-place real DFT of the portable FFT.
//
// n: transform length, a power of two (at least 2).
// iSign: +1 forward, -1 inverse.
// pfData: n floats.
//   forward: input n real samples; output pfData[0] = X[0], pfData[1] = X[n/2],
//            pfData[2k] = Re X[k], pfData[2k+1] = Im X[k] for k = 1 .. n/2-1, with
//            X[k] = sum_j x[j] e^(-2 pi i j k / n), unscaled.
//   inverse: input in the forward output order; output n/2 times the signal.
// piIpTable: floor(sqrt(n/2)) + 2 ints; element 0 must be 0 before the first call, then the
//            tables are built on that call and reused by the following ones.
// pfWTable: 5n/4 + 1 floats of twiddle factors, kept between calls.
void kxoRealDft(int n, int iSign, float* pfData, int* piIpTable, float* pfWTable);

// Sizes of the work tables for a transform of length n.
int kxoRealDftIpTableSize(int n);
int kxoRealDftWTableSize(int n);

// Which vector instructions the decoders use: the best the processor has, chosen at run time.
// Every vectored decoder has a plain twin that gives the same bytes; tests switch the vectors
// off to check the plain code too.
#pragma once

namespace vtf {

void setSimd(bool enabled);
bool useSse2();      // always there on x86-64; only the switch turns it off
bool useSsse3();
bool useAvx2F16c();  // AVX2 with the half-float conversions

}  // namespace vtf

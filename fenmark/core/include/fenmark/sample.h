#pragma once

namespace fenmark {

// One sample of a test, a row of tcssj.
struct Sample {
    double cstm = 0; // X: seconds or displacement
    double cssj = 0; // Y: the signed reading
};

} // namespace fenmark

// What a parameter's raw value can hold once converted, and what a typed
// value becomes when it is written: the ECU keeps only the values of its raw
// steps, so a typed value is either one of them, between two of them (the
// nearest is written), or outside them all (nothing may be written).
//
// Both work on the values RawToValue gives for the raws the parameter's bits
// (or, for an on/off parameter, its mask) can hold, in the unit system the
// user sees; so a signed, offset, reciprocal or imperial conversion needs no
// inverse of its own.
#pragma once

#include <cstdint>
#include <string>

struct ParameterDef;

struct ValueRange {
    float lowest = 0.0f;
    float highest = 0.0f;
    // The smallest gap between two values the raw can hold: the scale of an
    // evenly spaced conversion, the finest spacing of a reciprocal one.
    float step = 0.0f;
};

enum class TypedValueFit {
    OutOfRange,  // beyond the lowest or the highest value: refuse it
    Exact,       // one of the values the raw holds (within a thousandth of a step)
    Rounded      // between two of them: the nearest is written
};

struct TypedValue {
    TypedValueFit fit = TypedValueFit::OutOfRange;
    float value = 0.0f;  // the value that is written (the typed one, or the nearest step)
    int32_t raw = 0;     // the raw of that value, reduced to the parameter's bits
};

ValueRange GetValueRange(const ParameterDef& param, bool imperial);

// Ties between two steps go to the one farther from zero, as rounding to the
// nearest whole number does. A typed value that is not finite is out of range.
TypedValue FitTypedValue(const ParameterDef& param, float typed, bool imperial);

// A value of the parameter's steps as the user is told it (a range's ends,
// the value a rounded one becomes): with the fewest digits, at least
// `decimals` after the point, that come within a thousandth of a step of
// it, so that typing the text gives that value; always with a point,
// whatever the locale. -32.0 and 31.75 for the spark advance trim, shown
// with one decimal in steps of 0.25; -58 for the float -57.999996 that
// -50 °C becomes in °F.
std::string FormatStepValue(float value, float step, int decimals);

/*
 * Builds the gauge's parameter block from settings and runs the simulated gauge over it.
 * statusFrame copies the block into a frame, scans the force since the last call for the peak, and
 * writes peak, sample and display readings with the decimals and unit bytes held in the block, so
 * a block applied later changes how readings are scaled. zero() and applyParameterBlock() change
 * what later frames report.
 */
#include "gauge.h"

#include <algorithm>
#include <cmath>

namespace gaugesim {
namespace {

void put(ParameterBlock& block, std::size_t offset, const Field& field) {
    std::copy(field.begin(), field.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

ParameterBlock parameterBlock(const GaugeSettings& settings) {
    ParameterBlock block{};
    std::copy(frameHeader.begin(), frameHeader.end(), block.begin());
    for (std::size_t i = 0; i < 3; ++i)
        block[at::model + i] =
            i < settings.model.size() ? static_cast<std::uint8_t>(settings.model[i]) : 0x20;
    block[at::unitPrefix] = settings.unit.prefix;
    block[at::unitCode] = settings.unit.code;
    block[at::decimals] = static_cast<std::uint8_t>(0x30 + settings.decimals);
    // The sensor goes out as three big-endian bytes; bits above 24 are dropped.
    block[at::sensor] = static_cast<std::uint8_t>(settings.sensor >> 16);
    block[at::sensor + 1] = static_cast<std::uint8_t>(settings.sensor >> 8);
    block[at::sensor + 2] = static_cast<std::uint8_t>(settings.sensor);
    put(block, at::upLimit, encodeNumeric(settings.upLimit));
    put(block, at::downLimit, encodeNumeric(settings.downLimit));
    put(block, at::gyz, encodeNumeric(settings.gyz));
    put(block, at::bjz, encodeNumeric(settings.bjz));
    put(block, at::gravity, encodeNumeric(settings.gravity));
    put(block, at::cjsj, encodeNumeric(settings.cjsj));
    put(block, at::zdgjsj, encodeNumeric(settings.zdgjsj));
    put(block, at::jkms, encodeNumeric(settings.jkms));
    // Only the last byte of this field counts: 0x30 for yes.
    put(block, at::clqdField, encodeNumeric({0, settings.clqd ? 0 : 1}));
    put(block, at::area, encodeNumeric(settings.area));
    block[at::zeroPermitted] = settings.zeroPermitted ? at::zeroAllowed : 0x30;
    return block;
}

Gauge::Gauge(const GaugeSettings& settings, ForceProfile profile, bool negative)
    : block_(parameterBlock(settings)), profile_(std::move(profile)), direction_(negative ? -1.0 : 1.0) {}

double Gauge::force(double t) const {
    // zeroOffset_ is held with the direction already applied, so the force reads 0 right after
    // zero().
    return direction_ * profile_.at(t) - zeroOffset_;
}

void Gauge::trackPeak(double t) {
    // The gauge samples far faster than anyone polls it, so the peak also catches what happened between
    // two frames. A long gap is looked at no finer than 20000 steps.
    constexpr double step = 0.005;
    double s = trackedUntil_;
    // Steps of 5 ms, coarser only for gaps over 100 s (20000 × 0.005): a 300 s gap is scanned
    // every 15 ms.
    const double stride = std::max(step, (t - s) / 20000.0);
    for (; s < t; s += stride) {
        // Compared by magnitude but kept signed, so a compression peak stays negative.
        if (const double f = force(s); std::fabs(f) > std::fabs(peak_))
            peak_ = f;
    }
    if (const double f = force(t); std::fabs(f) > std::fabs(peak_))
        peak_ = f;
    // A t earlier than what was already scanned leaves the scan start where it was.
    trackedUntil_ = std::max(trackedUntil_, t);
}

Frame Gauge::statusFrame(double t) {
    trackPeak(t);
    Frame frame{};
    std::copy(block_.begin(), block_.end(), frame.begin());
    const int decimals = decimalsOf(block_[at::decimals]);
    const double perUnit = newtonsPerUnit({block_[at::unitPrefix], block_[at::unitCode]});
    const double now = force(t) / perUnit;
    const auto place = [&frame](std::size_t offset, const Field& field) {
        std::copy(field.begin(), field.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    place(at::peak, encodeLive(peak_ / perUnit, decimals));
    place(at::sample, encodeLive(now, decimals));
    // Sample and display carry the same value.
    place(at::display, encodeLive(now, decimals));
    return frame;
}

void Gauge::zero(double t) {
    if (block_[at::zeroPermitted] != at::zeroAllowed)
        return; // the gauge is set to refuse zeroing
    // Taken from the raw directed force, not force(t), so a new zero replaces the old one instead
    // of adding to it; tracking restarts at t so the span before the zero is not rescanned.
    zeroOffset_ = direction_ * profile_.at(t);
    peak_ = 0;
    trackedUntil_ = t;
}

bool Gauge::applyParameterBlock(std::span<const std::uint8_t> block) {
    // Only length and header are checked; every other byte, the decimals and unit included, is
    // taken as sent.
    if (block.size() != blockSize || !std::equal(frameHeader.begin(), frameHeader.end(), block.begin()))
        return false;
    std::copy(block.begin(), block.end(), block_.begin());
    return true;
}

} // namespace gaugesim

#include "tracking/page_bend.h"

#include <cmath>
#include <numbers>

namespace folio::tracking {
namespace {

// Below this the arc's formulas lose their digits to cancellation; its series takes over.
constexpr double kFlat = 1e-6;

} // namespace

cv::Vec2d BentProfile(double along, double curvature, double width) {
    const double half = width / 2;
    if (std::abs(curvature * half) < kFlat) {
        return {along, curvature * (half * half - along * along) / 2};
    }
    return {std::sin(curvature * along) / curvature,
            (std::cos(curvature * along) - std::cos(curvature * half)) / curvature};
}

double SagittaOfCurvature(double curvature, double width) {
    return BentProfile(0, curvature, width)[1];
}

double ChordWidth(double curvature, double width) {
    return 2 * BentProfile(width / 2, curvature, width)[0];
}

double CurvatureOfSagitta(double sagitta, double width) {
    // The sagitta grows with the curvature up to a half circle (curvature pi / width).
    double low = 0;
    double high = std::numbers::pi / width;
    const double target = std::abs(sagitta);
    if (target == 0) {
        return 0;
    }
    if (target >= SagittaOfCurvature(high, width)) {
        return std::copysign(high, sagitta);
    }
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (SagittaOfCurvature(mid, width) < target ? low : high) = mid;
    }
    return std::copysign((low + high) / 2, sagitta);
}

} // namespace folio::tracking

// A page bent into a cylinder across its width, as the pages of an open book curve toward the
// spine. The paper does not stretch: the page keeps its width along the curve, so its side
// edges come closer together and its middle stands off the line joining them.
#pragma once

#include <opencv2/core.hpp>

namespace folio::tracking {

// Signed curvature (1 / radius) of a page `width` wide whose middle stands `sagitta` off the
// line joining its side edges; the sagitta's sign is the curvature's.
double CurvatureOfSagitta(double sagitta, double width);
double SagittaOfCurvature(double curvature, double width);

// The point `along` the curve from the page's middle: its distance across the page along the
// chord (the line joining the side edges) and its height above the chord.
cv::Vec2d BentProfile(double along, double curvature, double width);

// Distance between the side edges.
double ChordWidth(double curvature, double width);

} // namespace folio::tracking

// The entry points of the Draco decoder module. Debian's libdraco carries its own copy of the
// glTF reader, whose symbols would take the place of Folio's in one process image: the module
// is loaded privately, so only it sees libdraco.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
struct FolioDracoMesh;
// Null when the bytes do not decode to a mesh.
FolioDracoMesh* FolioDracoDecode(const char* bytes, size_t size);
void FolioDracoFree(FolioDracoMesh* mesh);
uint32_t FolioDracoPoints(const FolioDracoMesh* mesh);
uint32_t FolioDracoFaces(const FolioDracoMesh* mesh);
// `components` floats per point into `out`; 0 when the mesh has no such attribute, -1 when its
// values are truth values, which glTF has no type for.
int FolioDracoAttribute(const FolioDracoMesh* mesh, uint32_t uniqueId, int components, float* out);
// Three indices per face into `out`.
void FolioDracoIndices(const FolioDracoMesh* mesh, uint32_t* out);
}

// Instances built in code: an empty helper, a sphere, a box, a cylinder and
// the sector cylinder of the joint-limit gizmos, each one level with one node
// and one chunk in a single colour; reshaping cylinders; and marking the
// track vertices under boxes.
#pragma once

// Largest segment count taken: vertex counts stay far inside an int.
constexpr int MDL_MAX_SEGMENTS = 4096;

int MdlCreateHelper(int* outHandle);
int MdlCreateSphere(int* outHandle, float radius, int segments, int colour);
int MdlCreateCylinder(int* outHandle, float radius, float length, int segments, int colour, const float* matrix);
int MdlCreateBox(int* outHandle, float x, float y, float z, int colour, const float* matrix);
int MdlBuildCylinder(int* outHandle, float radius, float height, int perTurn, float a0, float a1, int colour,
                     const float* matrix);
// Cylinders of MdlCreateCylinder only.
int MdlEditPrimitive(int handle, float radius, float length);
// boxes: count x (x, y, z, yaw, size x, size z).
int MdlMarkVertices(int handle, int count, const float* boxes);

// The draw-list order as the two public comparators give it through the
// plain quicksort, with the group depths set between the two sorts: what the
// renderer's own sort must reproduce exactly, ties included.
#pragma once

#include "engine/scene/scn_cull.h"

#include <cstddef>
#include <vector>

inline void ReferenceDrawOrder(std::vector<MeshChunk*>& list)
{
    ScnSortList(list.data(), list.size(), sizeof(MeshChunk*), ScnCompareByKeyDepth);
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j < list.size() && list[j]->textureKey == list[i]->textureKey)
            list[j++]->groupDepth = list[i]->depth;
        i = j;
    }
    ScnSortList(list.data(), list.size(), sizeof(MeshChunk*), ScnCompareDrawOrder);
}

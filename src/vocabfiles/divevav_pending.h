// What the Zirerururi Divevav lists, the sequence sets and the word lists share of the masking
// modules, gathered for the files that include this one: the masks, the sequence-set storage,
// the word lists and the key cells of an entry's row.
#pragma once
#include <cstdint>

#include "VocMask.h"
#include "mask_onthefly_cells.h"
#include "seqset_store.h"
#include "wordlists.h"

/*
 * Tells whether plain and bold fonts both cover one Unicode block, checking for null before
 * reading blocks.
 */
#include "prefs/KanjiCheck.h"

bool
CoversKanji(const unicode_block& plain, const unicode_block& bold)
{
	return plain.Includes(B_CJK_COMPATIBILITY_BLOCK) && bold.Includes(B_CJK_COMPATIBILITY_BLOCK);
}

bool
FontsCoverKanji(const BFont* plain, const BFont* bold)
{
	return plain != nullptr && bold != nullptr && CoversKanji(plain->Blocks(), bold->Blocks());
}

/*
 * Shared Slate enums for text commit kinds, alignment, orientation and justification. The plain
 * enums sit in namespaces named after their type, so values are written as ETextCommit::OnEnter,
 * while the alignment enums carry prefixes instead.
 */
#pragma once

#include "CoreTypes.h"

/** How typed text was committed. */
namespace ETextCommit
{
	enum Type
	{
		Default,
		// SEditableTextBox::CommitText reports every commit it makes as OnEnter.
		OnEnter,
		OnUserMovedFocus,
		OnCleared,
	};
} // namespace ETextCommit

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};

enum class EOrientation : uint8
{
	Orient_Horizontal,
	Orient_Vertical,
};

namespace ETextJustify
{
	enum Type
	{
		Left,
		Center,
		Right,
	};
} // namespace ETextJustify

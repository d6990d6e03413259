/*
 * A handled flag that only the Handled and Unhandled factories can create, because the constructor
 * is private.
 */
#pragma once

#include "CoreMinimal.h"

/** Whether an input event was handled. */
class FReply
{
public:
	static FReply Handled() { return FReply(true); }
	static FReply Unhandled() { return FReply(false); }
	bool IsEventHandled() const { return bHandled; }

private:
	explicit FReply(bool bInHandled)
		: bHandled(bInHandled) {}
	bool bHandled;
};

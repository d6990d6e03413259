/*
 * Hooks into the global log from construction to destruction and keeps the first Error or Fatal
 * line, which MakeStatus appends to a summary.
 */
#include "Editor/SubdivCookErrorCapture.h"

#define LOCTEXT_NAMESPACE "Corvane.CookDialog"

FCookErrorCapture::FCookErrorCapture()
{
	GLog->AddOutputDevice(this);
}

FCookErrorCapture::~FCookErrorCapture()
{
	GLog->RemoveOutputDevice(this);
}

void FCookErrorCapture::Serialize(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName&)
{
	// Only the first error is kept; later ones never replace it.
	if (FirstError.IsEmpty() && (Verbosity == ELogVerbosity::Error || Verbosity == ELogVerbosity::Fatal))
	{
		FirstError = Text;
	}
}

FText FCookErrorCapture::MakeStatus(const FText& Summary) const
{
	return FirstError.IsEmpty() ? Summary : FText::Format(LOCTEXT("CookFailedWithReason", "{0}: {1}"), Summary, FText::FromString(FirstError));
}

#undef LOCTEXT_NAMESPACE

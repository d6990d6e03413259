/*
 * Replaces each character found in INVALID_OBJECTNAME_CHARACTERS with an underscore, one for one,
 * so the length never changes.
 */
#include "ObjectTools.h"

FString ObjectTools::SanitizeObjectName(const FString& InObjectName)
{
	const FString Invalid(INVALID_OBJECTNAME_CHARACTERS);
	FString Sanitized = InObjectName;
	for (int32 Index = 0; Index < Sanitized.Len(); ++Index)
	{
		int32 Found = INDEX_NONE;
		if (Invalid.FindChar(Sanitized[Index], Found))
		{
			Sanitized[Index] = TEXT('_');
		}
	}
	return Sanitized;
}

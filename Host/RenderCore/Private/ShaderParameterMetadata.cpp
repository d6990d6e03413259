/*
 * Looks up a parameter struct member by exact, case-sensitive name; nullptr when none matches.
 */
#include "ShaderParameterMacros.h"

const FShaderParametersMetadata::FMember* FShaderParametersMetadata::FindMember(const TCHAR* Name) const
{
	for (const FMember& Member : Members)
	{
		if (FString(Member.GetName()).Equals(Name, ESearchCase::CaseSensitive))
		{
			return &Member;
		}
	}
	return nullptr;
}

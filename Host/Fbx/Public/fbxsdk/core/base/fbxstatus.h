/*
 * Holds the last importer outcome as a code plus message text. SetCode replaces both, with a null
 * message becoming empty text. Clear returns to eSuccess with an empty message, and Error is true
 * for every code but eSuccess.
 */
#pragma once

#include <fbxsdk/core/base/fbxstring.h>

namespace fbxsdk
{
	/** The outcome of the last importer call: a code and a human-readable text. */
	class FBXSDK_DLL FbxStatus
	{
	public:
		enum EStatusCode
		{
			eSuccess = 0,
			eFailure,
			eInsufficientMemory,
			eInvalidParameter,
			eIndexOutOfRange,
			ePasswordError,
			eInvalidFileVersion,
			eInvalidFile,
			eSceneCheckFail
		};

		FbxStatus() = default;
		FbxStatus(EStatusCode InCode)
			: Code(InCode) {}

		EStatusCode GetCode() const { return Code; }
		bool Error() const { return Code != eSuccess; }
		void Clear()
		{
			Code = eSuccess;
			Message = FbxString();
		}
		void SetCode(EStatusCode InCode, const char* InMessage = nullptr)
		{
			Code = InCode;
			Message = FbxString(InMessage);
		}
		/** Empty on success. */
		const char* GetErrorString() const { return Message.Buffer(); }

	private:
		EStatusCode Code = eSuccess;
		FbxString Message;
	};
}

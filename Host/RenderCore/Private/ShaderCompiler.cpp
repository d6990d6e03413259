#include "ShaderCompiler.h"

#include "Misc/FileHelper.h"

#include <shaderc/shaderc.h>

#include <mutex>
#include <string>

namespace
{
	/**
	 * Releasing the last shaderc compiler tears down glslang's global tables, and creating one per
	 * compile costs several times the compile itself: one lives for the whole process.
	 */
	shaderc_compiler_t GetCompiler()
	{
		static shaderc_compiler_t Compiler = shaderc_compiler_initialize();
		return Compiler;
	}

	/** "/A/B/../C/./D.ush" -> "/A/C/D.ush"; false when ".." climbs above the root. */
	bool CollapseVirtualPath(const FString& Path, FString& OutPath)
	{
		TArray<FString> Parts;
		Path.ParseIntoArray(Parts, TEXT("/"), true);
		TArray<FString> Kept;
		for (const FString& Part : Parts)
		{
			if (Part == TEXT("."))
			{
				continue;
			}
			if (Part == TEXT(".."))
			{
				if (Kept.Num() == 0)
				{
					return false;
				}
				Kept.Pop();
				continue;
			}
			Kept.Add(Part);
		}
		OutPath = TEXT("/") + FString::Join(Kept, TEXT("/"));
		return true;
	}

	/** The virtual path an #include names, from the including file's virtual path. */
	bool ResolveIncludePath(const FString& Requested, const FString& Includer, FString& OutVirtualPath)
	{
		if (Requested.StartsWith(TEXT("/")))
		{
			return CollapseVirtualPath(Requested, OutVirtualPath);
		}
		int32 Slash = INDEX_NONE;
		Includer.FindLastChar(TEXT('/'), Slash);
		return CollapseVirtualPath(Includer.Left(Slash + 1) + Requested, OutVirtualPath);
	}

	bool LoadVirtualFile(const FString& VirtualPath, std::string& OutText, FString& OutError)
	{
		FString RealPath;
		if (!ResolveVirtualShaderPath(VirtualPath, RealPath))
		{
			OutError = FString::Printf(TEXT("no shader directory mapping covers '%s'"), *VirtualPath);
			return false;
		}
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, *RealPath))
		{
			OutError = FString::Printf(TEXT("cannot read '%s' (mapped to '%s')"), *VirtualPath, *RealPath);
			return false;
		}
		OutText.assign(reinterpret_cast<const char*>(Bytes.GetData()), size_t(Bytes.Num()));
		return true;
	}

	/**
	 * glslang does not implement "#pragma once", which engine headers rely on: the line is blanked
	 * (keeping line numbers) and the file remembered, so that a later include of it yields nothing.
	 */
	bool ConsumePragmaOnce(std::string& Text)
	{
		size_t LineStart = 0;
		while (LineStart < Text.size())
		{
			size_t LineEnd = Text.find('\n', LineStart);
			if (LineEnd == std::string::npos)
			{
				LineEnd = Text.size();
			}
			size_t Cursor = Text.find_first_not_of(" \t", LineStart);
			if (Cursor < LineEnd && Text[Cursor] == '#')
			{
				Cursor = Text.find_first_not_of(" \t", Cursor + 1);
				if (Cursor < LineEnd && Text.compare(Cursor, 6, "pragma") == 0)
				{
					Cursor = Text.find_first_not_of(" \t", Cursor + 6);
					if (Cursor < LineEnd && Text.compare(Cursor, 4, "once") == 0)
					{
						Text.replace(LineStart, LineEnd - LineStart, LineEnd - LineStart, ' ');
						return true;
					}
				}
			}
			LineStart = LineEnd + 1;
		}
		return false;
	}

	/** What the include callbacks of one compile share. */
	struct FIncludeContext
	{
		TSet<FString> IncludeOnceFiles;
	};

	/** Owns what one include result points at until shaderc releases it. */
	struct FIncludeResult
	{
		shaderc_include_result Result{};
		std::string SourceName;
		std::string Content;
	};

	shaderc_include_result* ResolveInclude(void* UserData, const char* RequestedSource, int, const char* RequestingSource, size_t)
	{
		FIncludeContext& Context = *static_cast<FIncludeContext*>(UserData);
		FIncludeResult* Include = new FIncludeResult;
		FString VirtualPath;
		FString Error;
		if (!ResolveIncludePath(FromUTF8(RequestedSource), FromUTF8(RequestingSource), VirtualPath))
		{
			Error = FString::Printf(TEXT("'%s' climbs above the root of the virtual shader paths"), *FromUTF8(RequestedSource));
		}
		if (Error.IsEmpty() && Context.IncludeOnceFiles.Contains(VirtualPath))
		{
			Include->SourceName = ToUTF8(VirtualPath);
		}
		else if (Error.IsEmpty() && LoadVirtualFile(VirtualPath, Include->Content, Error))
		{
			Include->SourceName = ToUTF8(VirtualPath);
			if (ConsumePragmaOnce(Include->Content))
			{
				Context.IncludeOnceFiles.Add(VirtualPath);
			}
		}
		else
		{
			// shaderc reports an include failure as an empty source name with the reason as content.
			Include->Content = ToUTF8(Error);
		}
		Include->Result.source_name = Include->SourceName.c_str();
		Include->Result.source_name_length = Include->SourceName.size();
		Include->Result.content = Include->Content.c_str();
		Include->Result.content_length = Include->Content.size();
		Include->Result.user_data = Include;
		return &Include->Result;
	}

	void ReleaseInclude(void*, shaderc_include_result* Result)
	{
		delete static_cast<FIncludeResult*>(Result->user_data);
	}

	shaderc_shader_kind ToShaderKind(EShaderFrequency Frequency)
	{
		switch (Frequency)
		{
		case SF_Vertex: return shaderc_vertex_shader;
		case SF_Pixel: return shaderc_fragment_shader;
		case SF_Geometry: return shaderc_geometry_shader;
		default: return shaderc_compute_shader;
		}
	}
} // namespace

void CompileShader(const FShaderCompilerInput& Input, FShaderCompilerOutput& Output)
{
	Output = FShaderCompilerOutput{};
	std::string Source;
	FString LoadError;
	if (!LoadVirtualFile(Input.VirtualSourceFilePath, Source, LoadError))
	{
		Output.Errors = FString::Printf(TEXT("%s: error: %s"), *Input.VirtualSourceFilePath, *LoadError);
		return;
	}
	FIncludeContext IncludeContext;
	if (ConsumePragmaOnce(Source))
	{
		IncludeContext.IncludeOnceFiles.Add(Input.VirtualSourceFilePath);
	}
	// Matrices are packed by rows, as the engine compiles its shaders, so an FMatrix44f parameter reads
	// as written and mul(Vector, Matrix) transforms a row vector. The #line keeps messages on the file's own lines.
	Source = "#pragma pack_matrix(row_major)\n#line 1 \"" + ToUTF8(Input.VirtualSourceFilePath) + "\"\n" + Source;
	shaderc_compile_options_t Options = shaderc_compile_options_initialize();
	shaderc_compile_options_set_source_language(Options, shaderc_source_language_hlsl);
	shaderc_compile_options_set_target_env(Options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
	// Without it every resource lands on binding 0 and the module still validates.
	shaderc_compile_options_set_auto_bind_uniforms(Options, true);
	// Binding by name needs the names, which optimisation strips unless debug info is kept.
	shaderc_compile_options_set_generate_debug_info(Options);
	shaderc_compile_options_set_optimization_level(Options, shaderc_optimization_level_zero);
	shaderc_compile_options_set_include_callbacks(Options, &ResolveInclude, &ReleaseInclude, &IncludeContext);
	if (Input.Frequency == SF_Vertex || Input.Frequency == SF_Pixel)
	{
		// Stage inputs and outputs take locations in declaration order, and keep their HLSL semantics as
		// decorations: reflection maps each ATTRIBUTEn input to its location from them.
		shaderc_compile_options_set_auto_map_locations(Options, true);
		shaderc_compile_options_set_hlsl_functionality1(Options, true);
		// One pipeline layout holds both stages' resources, so the pixel stage's start where the vertex stage's cannot reach.
		const uint32 BindingBase = Input.Frequency == SF_Pixel ? PixelShaderBindingBase : 0;
		for (shaderc_uniform_kind Kind : {shaderc_uniform_kind_image, shaderc_uniform_kind_sampler, shaderc_uniform_kind_texture, shaderc_uniform_kind_buffer,
				 shaderc_uniform_kind_storage_buffer, shaderc_uniform_kind_unordered_access_view})
		{
			shaderc_compile_options_set_binding_base(Options, Kind, BindingBase);
		}
	}
	for (const TPair<FString, FString>& Definition : Input.Environment.GetDefinitions())
	{
		const std::string Name = ToUTF8(Definition.Key);
		const std::string Value = ToUTF8(Definition.Value);
		shaderc_compile_options_add_macro_definition(Options, Name.c_str(), Name.size(), Value.c_str(), Value.size());
	}
	const std::string FileName = ToUTF8(Input.VirtualSourceFilePath);
	const std::string EntryPoint = ToUTF8(Input.EntryPointName);
	shaderc_compilation_result_t Result = shaderc_compile_into_spv(GetCompiler(), Source.c_str(), Source.size(),
		ToShaderKind(Input.Frequency), FileName.c_str(), EntryPoint.c_str(), Options);
	if (shaderc_result_get_compilation_status(Result) == shaderc_compilation_status_success)
	{
		const uint8* Bytes = reinterpret_cast<const uint8*>(shaderc_result_get_bytes(Result));
		Output.SpirV.Append(Bytes, int32(shaderc_result_get_length(Result)));
		Output.bSucceeded = true;
	}
	else
	{
		Output.Errors = FromUTF8(shaderc_result_get_error_message(Result)).TrimStartAndEnd();
		if (Output.Errors.IsEmpty())
		{
			Output.Errors = FString::Printf(TEXT("%s: error: compilation failed (status %d)"), *Input.VirtualSourceFilePath,
				int32(shaderc_result_get_compilation_status(Result)));
		}
	}
	shaderc_result_release(Result);
	shaderc_compile_options_release(Options);
}

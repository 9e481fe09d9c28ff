/*
 * Gives each draw variant its GLSL from one vertex and one fragment text, whose preprocessor
 * blocks ShaderDefines turns on. The vertex stage deforms the point where asked, then writes clip
 * position and UV, plus camera-space position and normal for lit variants. The fragment stage
 * keeps a fixed order: sample, key out, tint, vertex colour, mask, light, encode. Keying changes
 * alpha before the mask compares it, so a keyed pixel can also be cut out, and the mask discards
 * ahead of the lighting. Both shadow variants return early from the fragment main and skip that
 * whole chain.
 */
#include "render/shaders.h"

namespace folio::render {

// Model space in, camera space out. A deformer (skin, morph targets) edits `position`, `normal`
// and `tangent` in model space where marked, before anything reads them.
const char* const kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec4 aTangent;
layout(location = 5) in vec4 aColor;
uniform mat4 uClipFromLocal;
uniform vec4 uUvRect;
// An unlit model's map: the cross terms of its turn, and which UV set it reads (else zeros).
uniform vec2 uUvCross;
uniform float uUvSet;
out vec2 vUv;
#ifdef LIT
uniform mat4 uCameraFromLocal;
uniform mat3 uNormalToCamera;
out vec3 vPosition;
out vec3 vNormal;
out vec2 vUv1;
#endif
#ifdef NORMAL_MAP
out vec3 vTangent;
out vec3 vBitangent;
#endif
#ifdef VERTEX_COLOR
out vec4 vColor;
#endif
#ifdef SHADOW_CASTER
uniform mat4 uPlaneFromLocal;
out float vHeight;
#endif
void main() {
    vec4 position = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
    vec4 tangent = aTangent;
#if defined(SKIN) || defined(MORPH)
    Deform(position, normal, tangent);
#endif
    gl_Position = uClipFromLocal * position;
    vec2 uv = mix(aUv, aUv1, uUvSet);
    vUv = uUvRect.xy + uv * uUvRect.zw + uUvCross * uv.yx;
#ifdef LIT
    vPosition = (uCameraFromLocal * position).xyz;
    vNormal = uNormalToCamera * normal;
    vUv1 = aUv1;
#endif
#ifdef NORMAL_MAP
    // Both through the model's own matrix, so a mirroring transform keeps the frame's hand.
    mat3 m = mat3(uCameraFromLocal);
    vTangent = m * tangent.xyz;
    vBitangent = m * (cross(normal, tangent.xyz) * tangent.w);
#endif
#ifdef VERTEX_COLOR
    vColor = aColor;
#endif
#ifdef SHADOW_CASTER
    vHeight = (uPlaneFromLocal * position).y;
#endif
}
)";

// Everything is linear inside: images of colour are sRGB textures the sampler decodes, factors
// and vertex colours are linear, and the result is encoded to sRGB once, at the end, into an
// RGBA8 frame. The light (a directional one and a neutral environment) turns with the camera,
// so a model looks the same from any pose.
const char* const kFragmentShader = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 outColor;
#ifdef LIT
in vec3 vPosition;
in vec3 vNormal;
in vec2 vUv1;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uEnvironmentScale; // the room's estimate, tinted
uniform samplerCube uEnvironment;
uniform float uEnvironmentLods;
uniform vec2 uMetalRough;
uniform vec3 uEmissive;
// Per map (metal-rough, normal, occlusion, emissive, base): two rows of an affine UV transform,
// and which UV set it reads.
uniform vec3 uUvRows[10];
uniform float uUvSets[5];
#endif
#ifdef NORMAL_MAP
in vec3 vTangent;
in vec3 vBitangent;
uniform sampler2D uNormalMap;
uniform float uNormalScale;
#endif
#ifdef METAL_MAP
uniform sampler2D uMetalRoughMap;
#endif
#ifdef OCCLUSION_MAP
uniform sampler2D uOcclusionMap;
uniform float uOcclusionStrength;
#endif
#ifdef EMISSIVE_MAP
uniform sampler2D uEmissiveMap;
#endif
#ifdef VERTEX_COLOR
in vec4 vColor;
#endif
#ifdef MASK
uniform float uAlphaCutoff;
#endif
#ifdef KEYED
uniform vec4 uKeyColor;
uniform vec2 uKeyParams;
#endif
#ifdef SHADOW_CASTER
in float vHeight;
uniform float uFade;
#endif
#ifdef SHADOW_RECEIVER
uniform vec3 uShadow; // darkness, blur radius in UV, mip level read
#endif

vec3 Encode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

#ifdef LIT
const float kPi = 3.14159265;

vec2 MapUv(int map) {
    vec3 uv = vec3(mix(vUv, vUv1, uUvSets[map]), 1.0);
    return vec2(dot(uUvRows[2 * map], uv), dot(uUvRows[2 * map + 1], uv));
}

// The glTF metallic-roughness BRDF: GGX distribution, height-correlated Smith visibility,
// Schlick's Fresnel, Lambert diffuse.
vec3 Direct(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float a2) {
    float nl = dot(n, l);
    if (nl <= 0.0)
        return vec3(0.0);
    vec3 h = normalize(l + v);
    float nv = max(dot(n, v), 1e-4);
    float nh = max(dot(n, h), 0.0);
    float vh = max(dot(v, h), 0.0);
    vec3 f = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
    float d = nh * nh * (a2 - 1.0) + 1.0;
    float distribution = a2 / (kPi * d * d);
    float visibility = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) +
                              nv * sqrt(nl * nl * (1.0 - a2) + a2));
    return ((1.0 - f) * diffuse / kPi + f * distribution * visibility) * nl * kPi;
}

// The split-sum's scale and bias of f0 for an environment, fitted analytically (no table).
vec2 EnvironmentBrdf(float nv, float roughness) {
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    return vec2(-1.04, 1.04) * a004 + r.zw;
}

vec3 Shade(vec3 base) {
    vec3 n = normalize(vNormal);
    if (dot(n, vPosition) > 0.0)
        n = -n;
#ifdef NORMAL_MAP
    vec3 m = texture(uNormalMap, MapUv(1)).xyz * 2.0 - 1.0;
    m.xy *= uNormalScale;
    // Unit length: the model's scale must not change how far the map leans the normal.
    vec3 t = vTangent - n * dot(n, vTangent);
    vec3 b = vBitangent - n * dot(n, vBitangent);
    t *= inversesqrt(max(dot(t, t), 1e-12));
    b *= inversesqrt(max(dot(b, b), 1e-12));
    n = normalize(t * m.x + b * m.y + n * m.z);
#endif
    float metallic = uMetalRough.x;
    float roughness = uMetalRough.y;
#ifdef METAL_MAP
    vec4 mr = texture(uMetalRoughMap, MapUv(0));
    metallic *= mr.b;
    roughness *= mr.g;
#endif
    roughness = clamp(roughness, 0.04, 1.0);
    float a = roughness * roughness;
    vec3 v = normalize(-vPosition);
    vec3 diffuse = base * (1.0 - metallic);
    vec3 f0 = mix(vec3(0.04), base, metallic);
    vec3 c = Direct(n, v, uLightDir, diffuse, f0, a * a) * uLightColor;
    vec3 irradiance = mix(uGroundColor, uSkyColor, 0.5 + 0.5 * n.y);
    vec3 r = reflect(-v, n);
    vec3 prefiltered = textureLod(uEnvironment, r, roughness * uEnvironmentLods).rgb;
    vec2 brdf = EnvironmentBrdf(max(dot(n, v), 0.0), roughness);
    vec3 ambient = diffuse * irradiance + prefiltered * (f0 * brdf.x + brdf.y);
#ifdef OCCLUSION_MAP
    ambient *= 1.0 + uOcclusionStrength * (texture(uOcclusionMap, MapUv(2)).r - 1.0);
#endif
    c += ambient * uEnvironmentScale;
    vec3 emissive = uEmissive;
#ifdef EMISSIVE_MAP
    emissive *= texture(uEmissiveMap, MapUv(3)).rgb;
#endif
    return c + emissive;
}
#endif

void main() {
#ifdef SHADOW_CASTER
    // Kept with the blend's maximum: the lowest point over each texel of the page counts.
    outColor = vec4(clamp(1.0 - vHeight / uFade, 0.0, 1.0));
    return;
#endif
#ifdef SHADOW_RECEIVER
    float s = 0.0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            s += textureLod(uTexture, vUv + vec2(i, j) * uShadow.y, uShadow.z).r;
    outColor = vec4(0.0, 0.0, 0.0, uShadow.x * s / 9.0);
    return;
#endif
#ifdef LIT
    vec4 t = texture(uTexture, MapUv(4));
#else
    vec4 t = texture(uTexture, vUv);
#endif
#ifdef KEYED
    float d = distance(Encode(t.rgb), uKeyColor.rgb);
    t.a *= smoothstep(uKeyParams.x, uKeyParams.x + max(uKeyParams.y, 1e-4), d);
#endif
    vec4 c = uColor * t;
#ifdef VERTEX_COLOR
    c *= vColor;
#endif
#ifdef MASK
    if (c.a < uAlphaCutoff)
        discard;
    c.a = 1.0;
#endif
#ifdef LIT
    c.rgb = Shade(c.rgb);
#endif
    outColor = vec4(Encode(c.rgb), c.a);
}
)";

} // namespace folio::render

namespace folio::render {

// The text goes ahead of a stage's source, because the #ifdef tests there read it. GLSL ES wants
// #version first, and neither the sources nor this result carry it, so it must precede both. Some
// bits lean on others: NORMAL_MAP without LIT does not compile, since its vertex block reads
// uCameraFromLocal, which only LIT declares. The metal, occlusion and emissive maps are sampled
// only in Shade, so without LIT they do not change the picture. SKIN or MORPH makes the vertex
// stage call Deform, which has to be defined ahead of that source.
std::string ShaderDefines(unsigned features) {
    // A name's position in this table is its bit number in ShaderFeature, so both must keep the
    // same order. LIT sits at 0 for the value 1, NORMAL_MAP at 3 for 8, SKIN at 8 for 256 and
    // SHADOW_RECEIVER at 11 for 2048. Swapping two names would select the wrong blocks without an
    // error here. Each name must also match its spelling in the #ifdef lines, as an unknown macro
    // counts as undefined and its block drops out silently.
    static const char* const kNames[] = {
        "LIT",  "KEYED",        "METAL_MAP", "NORMAL_MAP", "OCCLUSION_MAP", "EMISSIVE_MAP",
        "MASK", "VERTEX_COLOR", "SKIN",      "MORPH",      "SHADOW_CASTER", "SHADOW_RECEIVER"};
    // Stays empty for features 0, the plain textured variant: neither lit, keyed, masked nor
    // deformed.
    std::string out;
    // Lines come out in rising bit order, so equal masks give equal text. For kLit | kNormalMap,
    // which is 9, bits 0 and 3 pass and the result defines LIT and NORMAL_MAP. The bound 12 is the
    // length of kNames and matches kShaderVariants, 1 << 12 = 4096. A further feature needs a
    // name, a larger bound and twice the variant count; with the old bound its bit would be
    // ignored.
    for (unsigned i = 0; i < 12; ++i)
        if (features & (1u << i))
            out += std::string("#define ") + kNames[i] + "\n";
    // Each line ends in a newline, so a shader source can follow directly without running into the
    // last macro.
    return out;
}

} // namespace folio::render

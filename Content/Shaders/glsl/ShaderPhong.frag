// The object shader's pixels: the material's colour and texture, lit by the lights the light
// manager chose for the object, nearest first.
uniform sampler2D texture0;
uniform sampler2D texture1;
uniform int hasTexture0;
uniform int lighting;
uniform vec4 materialDiffuse;
uniform vec4 materialEmissive;
uniform vec4 ambientColour;
uniform int lightCount;
uniform vec4 lightPosition[MAX_LIGHTS_PER_OBJECT]; // w: radius
uniform vec4 lightColour[MAX_LIGHTS_PER_OBJECT];
uniform vec4 highlightColour;

varying vec3 worldPosition;
varying vec3 worldNormal;
varying vec2 uv0;
varying vec2 uv1;
varying vec4 vertexColour;

void main()
{
    vec4 base = materialDiffuse;
#if defined(USE_VERTEX_COLOR) || !defined(USE_TERRAIN)
    base *= vertexColour;
#endif
    if (hasTexture0 != 0)
        base *= texture2D(texture0, uv0);
#ifdef USE_TERRAIN
    // Terrain blends its second layer in by the vertex colour's alpha.
    base.rgb = mix(base.rgb, texture2D(texture1, uv1 * 8.0).rgb, vertexColour.a);
#endif
#ifdef USE_TRANSPARENCY_REF
    if (base.a < 0.5)
        discard;
#endif
    vec3 colour = base.rgb;
    if (lighting != 0) {
        vec3 n = normalize(worldNormal);
        vec3 light = ambientColour.rgb;
        for (int i = 0; i < MAX_LIGHTS_PER_OBJECT; ++i) {
            if (i >= lightCount)
                break;
            vec3 toLight = lightPosition[i].xyz - worldPosition;
            float distance = length(toLight);
            float reach = clamp(1.0 - distance / max(lightPosition[i].w, 0.001), 0.0, 1.0);
            light += lightColour[i].rgb * max(dot(n, toLight / max(distance, 0.0001)), 0.0) * reach;
        }
#ifdef USE_MOONLIGHT
        light += vec3(0.05, 0.07, 0.12) * max(n.y, 0.0);
#endif
        colour *= light;
    }
#ifdef USE_LIGHTMAP
    colour *= texture2D(texture1, uv1).rgb * 2.0;
#endif
#ifdef USE_REFLECTION
    colour += vec3(0.04) * pow(1.0 - abs(normalize(worldNormal).y), 4.0);
#endif
#ifdef USE_HIGHLIGHT
    colour += highlightColour.rgb * highlightColour.a;
#endif
#ifdef USE_SAUCE
    colour *= vec3(1.0, 0.85, 0.8);
#endif
#ifdef USE_FROZEN
    colour = mix(colour, vec3(0.7, 0.85, 1.0), 0.45);
#endif
#if defined(USE_OCEAN) || defined(USE_RIVER)
    colour *= vec3(0.8, 0.95, 1.05);
#endif
#ifdef USE_EFFECTS
    colour += materialEmissive.rgb * 0.5;
#endif
    colour += materialEmissive.rgb;
    float alpha = base.a;
#ifdef USE_SILHOUETTE
    alpha *= 0.5;
#endif
#ifdef USE_TERRAIN_HEIGHT
    colour *= clamp(0.6 + worldPosition.y * 0.01, 0.6, 1.2);
#endif
    gl_FragColor = vec4(colour, alpha);
}

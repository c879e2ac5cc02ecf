---
title: {{TITLE:x-yaml}}
author: {{AUTHOR:x-yaml}}
assetId: {{ASSET_ID:x-yaml}}
{{#GENRE}}genre: {{GENRE:x-yaml}}
{{/GENRE}}{{#ISBN}}isbn: {{ISBN:x-yaml}}
{{/ISBN}}{{#PUBLISHER}}publisher: {{PUBLISHER:x-yaml}}
{{/PUBLISHER}}{{#PUBLISHED}}published: {{PUBLISHED:x-yaml}}
{{/PUBLISHED}}{{#LANGUAGE}}language: {{LANGUAGE:x-yaml}}
{{/LANGUAGE}}{{#COVER}}cover: {{COVER:x-yaml}}
{{/COVER}}highlights: {{HIGHLIGHTS}}
notes: {{NOTES}}
{{#LAST_ANNOTATION}}lastAnnotation: {{LAST_ANNOTATION}}
{{/LAST_ANNOTATION}}---

# {{TITLE}}

*{{AUTHOR}}*
{{#CHAPTER}}{{#CHAPTER_TITLE}}
## {{CHAPTER_TITLE}}
{{/CHAPTER_TITLE}}{{#ANNOTATION}}
*{{KIND}}{{#COLOR}} · {{COLOR}}{{/COLOR}}{{#DATE}} · {{DATE}}{{/DATE}}*
{{#TEXT}}
{{TEXT:x-quote}}
{{/TEXT}}{{#NOTE}}
**Note:** {{NOTE}}
{{/NOTE}}
^{{BLOCK_ID}}
{{/ANNOTATION}}{{/CHAPTER}}
